#pragma once

// Keeping keyboard focus in view. A page with a scrolled body registers that area on each render;
// the program's own focus keys mark the move right before they move the focus; a focusable
// control then scrolls the area, once, so that it shows with a little room above and below.
// Focus moved by the mouse scrolls nothing. UI thread only (the values are per thread).

#include "gui/element/scroll_handle.h"
#include "gui/forward.h"
#include "gui/layout/geometry.h"

namespace vumo::ui {

// Right before focus moves by a focus key of the program.
void mark_keyboard_focus_move();
// The one vertically scrolled area to keep focus in, replacing the one registered before.
void register_keyboard_scroll_area(gui::ScrollHandle const& area);
void clear_keyboard_scroll_area();

// The vertical offset (zero or negative) that shows a box of `box_top`/`box_height`, in window
// coordinates as laid out now, inside an area at `area_top` of `area_height`, leaving a margin of
// half the spare height, at most 24, at top and bottom; clamped to [-max_offset, 0].
float keep_in_view_offset(
    float area_top, float area_height, float offset, float max_offset, float box_top, float box_height);

// Called with the bounds of the control that holds the focus, each time it is laid out.
void keep_focused_in_view(gui::Bounds box, gui::Window& window);

} // namespace vumo::ui
