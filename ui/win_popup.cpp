#include "ui/win_popup.h"

#include "gui/app/app.h"
#include "gui/popup/placement.h"
#include "gui/window/window.h"
#include "gui/window/window_host.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vumo::ui {

void on_popup_content_measured(
    std::shared_ptr<PopupHandle> const& handle, gui::Bounds content, gui::Window& popup, gui::App& app)
{
    handle->content_bounds = content;
    auto const placement = compute_popup_rect(*handle, content.size);
    if (!placement)
        return;
    if (!handle->opens_upward)
        handle->opens_upward = gui::popup_opens_upward(placement_anchor(*handle), placement->rect);
    // Measured again at the same place: nothing moves and nothing redraws, or every frame would
    // ask for the next.
    if (handle->placed == placement->rect && handle->opened_left == placement->opened_left)
        return;

    float const scale = handle->monitor.scale;
    gui::ScreenRect const window_rect = gui::popup_window_rect(placement->rect, scale);
    handle->placed = placement->rect;
    handle->window_rect = window_rect;
    handle->opened_left = placement->opened_left;
    if (gui::WindowHost* host = popup.host()) {
        host->set_content_region(gui::popup_content_region(placement->rect, window_rect, scale));
        host->move_and_show(window_rect);
    }
    refresh_dependents(*handle, app);
}

void refresh_dependents(PopupHandle const& handle, gui::App& app)
{
    if (!handle.dependents)
        return;
    app.defer([dependents = handle.dependents](gui::App& app) {
        // A copy: a window's redraw may open another popup that joins the list.
        std::vector<gui::WindowId> const windows = *dependents;
        for (gui::WindowId const id : windows)
            if (gui::Window* window = app.platform().find_window(id))
                window->refresh();
        // An owner that shares one list among the popups it opens over a long session would
        // otherwise keep every closed one in it.
        std::erase_if(*dependents, [&](gui::WindowId id) { return !app.platform().find_window(id); });
    });
}

void move_popup_to_rect(std::shared_ptr<PopupHandle> const& handle, gui::ScreenRect rect, gui::App& app)
{
    if (handle->follow_rect == rect)
        return;
    handle->follow_rect = rect;

    auto const monitors = app.platform().monitors();
    gui::MonitorInfo const monitor = gui::monitor_at(monitors, rect.x0, rect.y0);
    if (monitor != handle->monitor) {
        // Placed once the popup has been laid out again with the new monitor's height and scale.
        handle->monitor = monitor;
        refresh_dependents(*handle, app);
        return;
    }
    if (!handle->window || !handle->window_rect || !handle->content_bounds) {
        refresh_dependents(*handle, app);
        return;
    }

    auto const placement = compute_popup_rect(*handle, handle->content_bounds->size);
    if (!placement)
        return;
    // The window keeps its size and moves as far as the content did.
    gui::ScreenRect const window_rect = gui::shift_popup_window(*handle->window_rect, handle->placed, placement->rect);
    handle->placed = placement->rect;
    handle->window_rect = window_rect;
    gui::Window* const window = app.platform().find_window(*handle->window);
    if (!window)
        return;
    if (gui::WindowHost* host = window->host())
        host->move_and_show(window_rect);
}

} // namespace vumo::ui
