#pragma once

// Where a popup window goes on the screen: the rule that places measured content by its anchor
// within the work area of the anchor's monitor, and the margins the popup window keeps around its
// content for shadows. Pure functions over plain values, free of the window system, so that every
// case can be checked against a made-up monitor.
//
// Units: screen rectangles and anchors are physical pixels; content sizes, offsets and positions
// inside windows are logical pixels, multiplied by the monitor's scale factor to reach the screen.
// Every rounding to pixels is half away from zero and saturates to the signed 32-bit range.

#include "gui/layout/geometry.h"
#include "gui/popup/monitors.h"

#include <cstdint>
#include <optional>
#include <variant>

namespace vumo::gui {

// The popup's top-left corner goes at the point when it fits there; otherwise it flips to end at
// the point. Used by context menus opened at the pointer.
struct PointAnchor {
    int32_t x = 0;
    int32_t y = 0;
};

// The popup opens below the rectangle, or above it when it does not fit below; its left edge
// lines up with the rectangle's, or its right edge with `align_right`.
struct RectAnchor {
    bool align_right = false;
    ScreenRect rect;
};

// What placing a submenu reads of its parent popup at the time of placement.
struct SubmenuParent {
    // Where the parent's content and the parent's window are on the screen.
    ScreenRect placed;
    ScreenRect window_rect;
    bool opened_left = false;
    float scale = 1;
};

// A submenu opens beside its parent, overlapping it a little, at the height of the row it belongs
// to. `parent` is absent when the parent is gone or has not been placed yet, and `row_y` when the
// row cannot say where it is; either way the submenu cannot be placed.
struct SubmenuAnchor {
    std::optional<SubmenuParent> parent;
    // The row's top inside the parent window, in the parent's logical pixels.
    std::optional<float> row_y;
    // How far the submenu is raised above the row, in logical pixels.
    float offset = 0;
};

using PlacementAnchor = std::variant<PointAnchor, RectAnchor, SubmenuAnchor>;

struct PopupPlacement {
    // The content's rectangle on the screen.
    ScreenRect rect;
    // Set when a submenu went to the left of its parent; its own submenus then prefer the left.
    bool opened_left = false;

    friend bool operator==(PopupPlacement const&, PopupPlacement const&) = default;
};

// The margins a popup window keeps around its content, in logical pixels. The window is that much
// larger than the content so that a shadow drawn by the content still shows.
inline constexpr Edges<float> g_popup_margins { .top = 20, .right = 28, .bottom = 36, .left = 28 };
// The gap between a rectangle anchor and the popup below or above it, in logical pixels.
inline constexpr float g_popup_anchor_gap = 4;
// How far a submenu overlaps its parent, in logical pixels.
inline constexpr float g_submenu_overlap = 2;
// Popup content is first laid out at most this wide, in logical pixels.
inline constexpr float g_popup_initial_max_width = 640;

// x rounded half away from zero; NaN gives 0 and values beyond the 32-bit range saturate.
int32_t round_to_pixels(double x);
// x rounded up, with the same saturation.
int32_t ceil_to_pixels(double x);

// The content's rectangle for content of `size` logical pixels, kept within the monitor's work
// area. A point anchor with `follow` set places the content by that rectangle instead: at its
// top-left corner, or ending at its bottom-right one (a dragged tab's ghost). Nothing for a
// submenu that cannot be placed.
std::optional<PopupPlacement> compute_popup_rect(
    PlacementAnchor const& anchor, MonitorInfo const& monitor, std::optional<ScreenRect> follow, Size size);

// Whether the popup went above its anchor, judged on its first placement: for a point, when the
// content's centre lies above the point; for a rectangle, when the content ends above it. A
// submenu never counts as opening upward.
bool popup_opens_upward(PlacementAnchor const& anchor, ScreenRect placed);

// The screen point whose monitor holds a point or rectangle anchor: the point itself, or the
// rectangle's left (or, aligned right, its last) column at its middle row.
struct ScreenPoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(ScreenPoint, ScreenPoint) = default;
};
ScreenPoint anchor_probe_point(PointAnchor const& anchor);
ScreenPoint anchor_probe_point(RectAnchor const& anchor);

// The margins in physical pixels, each side rounded on its own.
Edges<int32_t> popup_margins_in_pixels(float scale);
// The popup window's rectangle around content placed at `placed`.
ScreenRect popup_window_rect(ScreenRect placed, float scale);
// The part of the popup window that takes clicks itself, relative to the window's top-left corner;
// clicks in the margins outside it may fall through to the program's windows beneath.
ScreenRect popup_content_region(ScreenRect placed, ScreenRect window_rect, float scale);
// When followed content moves, the window moves by as much and keeps its size. Without an earlier
// placement it stays where it is.
ScreenRect shift_popup_window(ScreenRect window_rect, std::optional<ScreenRect> old_placed, ScreenRect new_placed);

// The tallest content may be, in logical pixels: the work area's height less the top and bottom
// margins.
float popup_content_max_height(MonitorInfo const& monitor);

// The bounds a popup window opens at, in the parent window's logical pixels (relative to the
// parent's client area at `parent_origin`, in the screen's logical pixels at the parent's scale):
// the work area's top-left corner, as wide as the work area but no wider than the first layout
// allows, and as high as the work area.
Bounds popup_initial_bounds(MonitorInfo const& monitor, Point parent_origin, float parent_scale);

// Where a point of the popup window (logical pixels) lies in the parent window's logical pixels, or
// nothing when it lies outside the parent's viewport. Used to pass a press beside the content on to
// the parent window.
std::optional<Point> popup_point_in_parent(
    Point position, float scale, ScreenRect window_rect, Point parent_origin, float parent_scale, Size parent_viewport);

} // namespace vumo::gui
