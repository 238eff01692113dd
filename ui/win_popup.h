#pragma once

// The screen side of popup windows: placing the window around its measured content, with margins
// for the content's shadow and a content region outside which presses fall through to the
// program's windows beneath; redrawing the windows that depend on a popup; and a popup that
// follows a rectangle on the screen (a dragged tab's ghost). The monitor list and the placement
// arithmetic are the framework's (gui/popup/monitors.h, gui/popup/placement.h).
//
// UI thread only.

#include "gui/forward.h"
#include "gui/layout/geometry.h"
#include "gui/popup/monitors.h"
#include "ui/popup.h"

#include <memory>

namespace vumo::ui {

// After each layout of a popup window, with the content's bounds in it: places the content by its
// anchor and, when the place or side changed, moves the window there (showing it the first time)
// and redraws the dependents. The same place again moves and redraws nothing.
void on_popup_content_measured(
    std::shared_ptr<PopupHandle> const& handle, gui::Bounds content, gui::Window& popup, gui::App& app);

// Redraws every window in the handle's dependents after the current update; windows that have
// closed are skipped and dropped from the list.
void refresh_dependents(PopupHandle const& handle, gui::App& app);

// Makes the popup follow a screen rectangle: its content goes at the rectangle's top-left corner,
// or ends at its bottom-right one where it would not fit. On another monitor the popup only
// redraws, and moves once it has been measured there.
void move_popup_to_rect(std::shared_ptr<PopupHandle> const& handle, gui::ScreenRect rect, gui::App& app);

} // namespace vumo::ui
