#include "app/workspace/swipe.h"

#include <chrono>
#include <cmath>

namespace vumo::app {

namespace {

constexpr auto g_gesture_gap = std::chrono::milliseconds(250);
constexpr float g_lines_to_navigate = 6;

} // namespace

SwipeStep swipe_step(SwipeGesture& gesture, gui::ScrollDelta const& delta, gui::Instant now, bool list_keeps_wheel)
{
    float const lines = delta.amount.x;
    if (delta.unit != gui::ScrollDelta::Unit::Lines || !std::isfinite(lines) || lines == 0 || delta.amount.y != 0)
        return SwipeStep::None;
    if (!gesture.last_event || now - *gesture.last_event >= g_gesture_gap) {
        if (lines == std::trunc(lines))
            return SwipeStep::None;
        gesture.total_lines = 0;
        gesture.fired = false;
    }
    gesture.last_event = now;
    if (list_keeps_wheel) {
        gesture.total_lines = 0;
        return SwipeStep::None;
    }
    if (gesture.total_lines != 0 && (gesture.total_lines > 0) != (lines > 0))
        gesture.total_lines = 0;
    gesture.total_lines += lines;
    if (gesture.fired || std::abs(gesture.total_lines) < g_lines_to_navigate)
        return SwipeStep::None;
    gesture.fired = true;
    return lines > 0 ? SwipeStep::Back : SwipeStep::Forward;
}

} // namespace vumo::app
