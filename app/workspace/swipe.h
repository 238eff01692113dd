#pragma once

// A touchpad's two-finger swipe, as the wheel reports it: horizontal wheel events in fractional
// lines. A gesture goes back or forward once when its lines add up to six; events closer than
// 250 ms to each other belong to one gesture.

#include "gui/exec/clock.h"
#include "gui/window/mouse_event.h"

#include <cstdint>
#include <optional>

namespace vumo::app {

struct SwipeGesture {
    // The last horizontal wheel event of the gesture.
    std::optional<gui::Instant> last_event;
    // The gesture's lines so far, with the sign of its direction.
    float total_lines = 0;
    // The gesture has navigated; it does not again until the next one.
    bool fired = false;
};

enum class SwipeStep : uint8_t { None, Back, Forward };

// What a wheel event does to the gesture. Only line deltas with a horizontal and no vertical part
// count. A gesture never begins with a whole number of lines (a tilt wheel's click, which only
// scrolls). `list_keeps_wheel`: the focused file list can still scroll that way, so the wheel is
// its own and the gesture starts over.
SwipeStep swipe_step(SwipeGesture& gesture, gui::ScrollDelta const& delta, gui::Instant now, bool list_keeps_wheel);

} // namespace vumo::app
