#pragma once

// Which points of a popup window take the mouse. A popup is larger than its content (margins keep
// room for the content's shadow); where a margin lies over another window of the program, a press
// there belongs to that window, as if the popup were not there. Plain values, no window system.

#include "gui/popup/monitors.h"

#include <optional>
#include <span>

namespace vumo::gui {

enum class PopupHit : uint8_t {
    // The popup takes the mouse.
    Client,
    // The mouse goes through to the program's window beneath.
    Transparent,
};

struct PopupHitArea {
    // The popup window on the screen.
    ScreenRect window;
    // The part that takes the mouse, relative to the window's top-left corner; none: all of it.
    std::optional<ScreenRect> content_region;
    // Nothing of the window takes the mouse.
    bool transparent = false;
};

// The hit at screen point (x, y) of the popup, given the rectangles of the program's other visible
// top-level windows. Inside the content region the popup takes the mouse; outside it, or anywhere
// in a transparent popup, the mouse goes through where another window lies beneath, and stays
// with the popup where none does (its own listeners then see the press beside the content).
PopupHit popup_hit_test(PopupHitArea const& area, int32_t x, int32_t y, std::span<ScreenRect const> other_windows);

} // namespace vumo::gui
