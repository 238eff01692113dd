#pragma once

// Popups in windows of their own: context menus, edit menus, the address bar's panels and a
// dragged tab's ghost reach past their window's edge onto the rest of the monitor. The owner asks
// for one with open_popup and keeps the PopupHandle; the popup's window calls the owner's content
// builder on every frame, is placed around what it builds (ui/win_popup.h) and closes at the
// first frame the builder returns nothing. A press beside the content tells the owner through
// its dismiss callback and goes on to the parent window when it lies over the parent.
//
// The owner's side, in its render:
//
//     if (m_menu_wanted && !m_menu) {
//         window.app().defer([weak = cx.weak_entity(), parent = window.id(), anchor](App& app) {
//             auto handle = open_popup(parent, anchor, dependents, build_menu, dismiss_menu, ...);
//             (void)weak.update(app, [&](Owner& owner, auto&) { owner.m_menu = handle; return 0; });
//         });
//     }
//
// Units: anchors and screen rectangles are physical pixels; sizes and positions inside windows
// are logical pixels. UI thread only.

#include "gui/app/render_tracker.h"
#include "gui/element/element.h"
#include "gui/forward.h"
#include "gui/layout/geometry.h"
#include "gui/popup/monitors.h"
#include "gui/popup/placement.h"
#include "gui/window/mouse_event.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace vumo::ui {

struct PopupHandle;

// A submenu opens beside the popup of its row, at the row's height, raised by `offset` logical
// pixels. `row_position` says where the row is inside the parent popup's window (logical pixels;
// only y counts), or nothing when it cannot.
struct PopupSubmenuAnchor {
    std::weak_ptr<PopupHandle> parent;
    std::function<std::optional<gui::Point>()> row_position;
    float offset = 0;
};

// At a point (context menus at the pointer), beside a parent popup's row, or below or above a
// rectangle (the address bar's panels).
using PopupAnchor = std::variant<gui::PointAnchor, PopupSubmenuAnchor, gui::RectAnchor>;

// The windows that redraw when a popup is placed anew or changes monitor. The popup's own window
// joins the list when it opens; an owner may share one list among its popups and add its own
// windows to it.
using PopupDependents = std::shared_ptr<std::vector<gui::WindowId>>;

// The placement record the popup's window and its owner share.
struct PopupHandle {
    PopupAnchor anchor;
    PopupDependents dependents;
    // The popup's own window, once open; it may have closed since.
    std::optional<gui::WindowId> window;
    // The monitor that holds the anchor.
    gui::MonitorInfo monitor;
    // The content's bounds in the popup window at its last layout.
    std::optional<gui::Bounds> content_bounds;
    // Where the content went on the screen, and the window around it.
    std::optional<gui::ScreenRect> placed;
    std::optional<gui::ScreenRect> window_rect;
    // The rectangle the popup follows (move_popup_to_rect), if any.
    std::optional<gui::ScreenRect> follow_rect;
    // A submenu went to the left of its parent.
    bool opened_left = false;
    // Set once, by the first placement: the popup went above its anchor.
    std::optional<bool> opens_upward;
    // A press passed on to the parent window whose release has not followed yet.
    std::optional<gui::MouseButton> forwarded_button;
};

// The owner's builder of the popup's content, given the tallest the content may be; nothing
// closes the popup.
using PopupContent = std::function<std::optional<gui::AnyElement>(float max_height, gui::Window&, gui::App&)>;
// Tells the owner that the user pressed beside the popup.
using PopupDismiss = std::function<void(gui::App&)>;

// Whether the parent window redraws with every frame of the popup (a parent that draws what the
// popup shows, say the row a menu belongs to).
enum class RefreshParent : bool {
    No,
    Yes,
};

// Opens the popup's window over `parent`, hidden until its content has placed it. Nothing when
// the parent window is gone, a submenu's parent popup is gone, or no window could be opened (the
// last one is logged).
std::shared_ptr<PopupHandle> open_popup(gui::WindowId parent, PopupAnchor anchor, PopupDependents dependents,
    PopupContent content, PopupDismiss on_dismiss, RefreshParent refresh_parent, gui::App& app);

// Where content of `size` logical pixels goes by the handle's anchor, monitor and followed
// rectangle: the content's rectangle on the screen and whether a submenu went left. Nothing for a
// submenu whose parent is gone or not yet placed, or whose row cannot say where it is.
std::optional<gui::PopupPlacement> compute_popup_rect(PopupHandle const& handle, gui::Size size);
// The handle's anchor as the placement arithmetic takes it, with a submenu's parent and row read
// as they are now.
gui::PlacementAnchor placement_anchor(PopupHandle const& handle);

// What a popup window draws each frame. open_popup makes one; exposed for tests and tools.
struct PopupView {
    std::shared_ptr<PopupHandle> handle;
    PopupContent content;
    PopupDismiss on_dismiss;
    gui::WindowId parent;
    std::optional<gui::WindowId> refresh_parent;
};

gui::AnyElement render_popup_view(std::shared_ptr<PopupView> const& view, gui::Window& window, gui::App& app);

} // namespace vumo::ui
