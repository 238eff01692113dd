#pragma once

// Wheel messages into scroll deltas. A wheel reports turns in units of 1/120 of a notch (finer
// wheels and touchpads send parts of a notch); the system settings say how many lines a notch
// scrolls vertically and how many characters horizontally, or that a notch scrolls a page.

#include "gui/window/mouse_event.h"

#include <cstdint>

namespace vumo::gui {

enum class WheelAxis : uint8_t {
    Vertical, // WM_MOUSEWHEEL: positive turns away from the user
    Horizontal, // WM_MOUSEHWHEEL: positive tilts to the right
};

struct WheelSettings {
    // SPI_GETWHEELSCROLLLINES / SPI_GETWHEELSCROLLCHARS; `page_scroll` for WHEEL_PAGESCROLL.
    uint32_t lines_per_notch = 3;
    uint32_t chars_per_notch = 3;
    bool page_scroll = false;
};

inline constexpr int32_t wheel_delta = 120;

// `page_extent` is the window's height in logical pixels: what a notch of the vertical wheel
// scrolls when the system asks for pages.
ScrollDelta wheel_scroll(WheelAxis axis, int32_t delta, WheelSettings const& settings, float page_extent);

} // namespace vumo::gui
