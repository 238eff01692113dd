#include "ui/popup.h"

#include "gui/app/app.h"
#include "gui/element/div.h"
#include "gui/window/window.h"
#include "gui/window/window_host.h"
#include "platform/log.h"
#include "ui/theme/colors.h"
#include "ui/theme/theme.h"
#include "ui/theme/ui_font.h"
#include "ui/win_popup.h"

#include <fmt/format.h>

#include <utility>

namespace vumo::ui {

namespace {

// Where the parent window is, as presses passed on to it need it: read afresh each time, since
// the parent may have moved or changed monitor since the popup opened.
struct ParentFrame {
    gui::Point origin; // the client area's top-left corner in the screen's logical pixels
    float scale = 1;
    gui::Size viewport;
};

std::optional<ParentFrame> parent_frame(gui::App& app, gui::WindowId id)
{
    gui::Window* const parent = app.platform().find_window(id);
    if (!parent)
        return std::nullopt;
    ParentFrame frame;
    frame.scale = parent->scale_factor();
    frame.viewport = parent->viewport_size();
    if (gui::WindowHost const* host = parent->host()) {
        gui::ScreenRect const client = host->client_rect();
        frame.origin = { static_cast<float>(client.x0) / frame.scale, static_cast<float>(client.y0) / frame.scale };
    }
    return frame;
}

// Where a point of the popup window lies in its parent, when it lies inside the parent's client
// area and the popup has been placed.
std::optional<gui::Point> point_in_parent(PopupView const& view, gui::Point position, gui::App& app)
{
    PopupHandle const& handle = *view.handle;
    if (!handle.window_rect)
        return std::nullopt;
    auto const parent = parent_frame(app, view.parent);
    if (!parent)
        return std::nullopt;
    return gui::popup_point_in_parent(
        position, handle.monitor.scale, *handle.window_rect, parent->origin, parent->scale, parent->viewport);
}

// Input passed on to the parent after the current update: it reaches the parent as if the popup
// were not there. A parent that has closed meanwhile gets nothing.
template<class Event> void forward_to_parent(gui::App& app, gui::WindowId parent, Event event)
{
    app.defer([parent, event](gui::App& app) {
        if (gui::Window* window = app.platform().find_window(parent)) {
            window->dispatch_input(event);
            window->refresh();
        }
    });
}

void on_press(PopupView& view, gui::MouseDownEvent const& event, gui::App& app)
{
    PopupHandle& handle = *view.handle;
    // The content handles its own presses.
    if (handle.content_bounds && handle.content_bounds->contains(event.position))
        return;
    auto const in_parent = point_in_parent(view, event.position, app);
    if (view.on_dismiss)
        view.on_dismiss(app);
    if (!in_parent)
        return;
    handle.forwarded_button = event.button;
    gui::MouseDownEvent forwarded = event;
    forwarded.position = *in_parent;
    forward_to_parent(app, view.parent, forwarded);
}

void on_release(PopupView& view, gui::MouseUpEvent const& event, gui::App& app)
{
    PopupHandle& handle = *view.handle;
    if (handle.forwarded_button != event.button)
        return;
    handle.forwarded_button.reset();
    if (auto const in_parent = point_in_parent(view, event.position, app)) {
        gui::MouseUpEvent forwarded = event;
        forwarded.position = *in_parent;
        forward_to_parent(app, view.parent, forwarded);
    }
}

std::optional<gui::MonitorInfo> anchor_monitor(PopupAnchor const& anchor, gui::App& app)
{
    gui::ScreenPoint probe;
    if (auto const* submenu = std::get_if<PopupSubmenuAnchor>(&anchor)) {
        auto const parent = submenu->parent.lock();
        if (!parent)
            return std::nullopt;
        return parent->monitor;
    } else if (auto const* point = std::get_if<gui::PointAnchor>(&anchor)) {
        probe = gui::anchor_probe_point(*point);
    } else {
        probe = gui::anchor_probe_point(std::get<gui::RectAnchor>(anchor));
    }
    auto const monitors = app.platform().monitors();
    return gui::monitor_at(monitors, probe.x, probe.y);
}

} // namespace

std::shared_ptr<PopupHandle> open_popup(gui::WindowId parent, PopupAnchor anchor, PopupDependents dependents,
    PopupContent content, PopupDismiss on_dismiss, RefreshParent refresh_parent, gui::App& app)
{
    auto const monitor = anchor_monitor(anchor, app);
    if (!monitor)
        return nullptr;
    auto const frame = parent_frame(app, parent);
    if (!frame)
        return nullptr;

    auto handle = std::make_shared<PopupHandle>();
    handle->anchor = std::move(anchor);
    handle->dependents = dependents ? std::move(dependents) : std::make_shared<std::vector<gui::WindowId>>();
    handle->monitor = *monitor;

    gui::WindowOptions options;
    options.kind = gui::WindowKind::Popup;
    options.parent = parent;
    options.show = false;
    options.custom_titlebar = false;
    options.min_size = {};
    options.background = gui::WindowBackground::Transparent;
    // Laid out first over the work area, at most as wide as a first layout allows; the content's
    // measured size then decides the window's real size.
    options.bounds = gui::popup_initial_bounds(*monitor, frame->origin, frame->scale);

    auto view = std::make_shared<PopupView>();
    view->handle = handle;
    view->content = std::move(content);
    view->on_dismiss = std::move(on_dismiss);
    view->parent = parent;
    if (refresh_parent == RefreshParent::Yes)
        view->refresh_parent = parent;

    auto window = app.open_window(
        options, [view](gui::Window& window, gui::App& app) { return render_popup_view(view, window, app); });
    if (!window) {
        VUMO_LOG_WARN("vumo_ui::popup", "could not open a menu window: {}", window.error());
        return nullptr;
    }
    handle->window = *window;
    handle->dependents->push_back(*window);
    refresh_dependents(*handle, app);
    return handle;
}

gui::PlacementAnchor placement_anchor(PopupHandle const& handle)
{
    auto const* submenu = std::get_if<PopupSubmenuAnchor>(&handle.anchor);
    if (!submenu) {
        if (auto const* point = std::get_if<gui::PointAnchor>(&handle.anchor))
            return *point;
        return std::get<gui::RectAnchor>(handle.anchor);
    }
    gui::SubmenuAnchor resolved;
    resolved.offset = submenu->offset;
    auto const parent = submenu->parent.lock();
    if (parent && parent->placed && parent->window_rect)
        resolved.parent = gui::SubmenuParent {
            *parent->placed,
            *parent->window_rect,
            parent->opened_left,
            parent->monitor.scale,
        };
    if (auto const row = submenu->row_position ? submenu->row_position() : std::nullopt)
        resolved.row_y = row->y;
    return resolved;
}

std::optional<gui::PopupPlacement> compute_popup_rect(PopupHandle const& handle, gui::Size size)
{
    return gui::compute_popup_rect(placement_anchor(handle), handle.monitor, handle.follow_rect, size);
}

gui::AnyElement render_popup_view(std::shared_ptr<PopupView> const& view, gui::Window& window, gui::App& app)
{
    if (view->refresh_parent)
        app.defer([parent = *view->refresh_parent](gui::App& app) {
            if (gui::Window* w = app.platform().find_window(parent))
                w->refresh();
        });

    PopupHandle const& handle = *view->handle;
    float const max_height = gui::popup_content_max_height(handle.monitor);
    auto content = view->content ? view->content(max_height, window, app) : std::nullopt;
    if (!content) {
        // Closed after this update; a popup given up before its first placement is never shown.
        window.remove();
        return gui::into_any_element(gui::div());
    }

    // The root fills the window, margins included, so that it sees the presses beside the
    // content that no window beneath took; the content draws its own surface and shadow.
    return gui::into_any_element(
        apply_ui_font(gui::div())
            .id("popup")
            .size_full()
            .text_color(to_hsla(text_color()))
            .text_size(gui::px(scaled_px(14)))
            .on_any_mouse_down(
                [view](gui::MouseDownEvent const& event, gui::Window&, gui::App& app) { on_press(*view, event, app); })
            .on_window_mouse_up(
                [view](gui::MouseUpEvent const& event, gui::Window&, gui::App& app) { on_release(*view, event, app); })
            .child(gui::div()
                       .id("popup-content")
                       .absolute()
                       .top(gui::px(gui::g_popup_margins.top))
                       .left(gui::px(gui::g_popup_margins.left))
                       .on_layout([handle = view->handle](gui::Bounds bounds, gui::Window& window, gui::App& app) {
                           on_popup_content_measured(handle, bounds, window, app);
                       })
                       .child(std::move(*content))));
}

} // namespace vumo::ui
