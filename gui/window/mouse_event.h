#pragma once

// Pointer input as the platform delivers it to a window, in logical pixels of the window.

#include "gui/keys/keystroke.h"
#include "gui/layout/geometry.h"

#include <cstdint>
#include <optional>
#include <variant>

namespace vumo::gui {

enum class MouseButton : uint8_t {
    Left,
    Right,
    Middle,
    Back, // the first side button (XBUTTON1)
    Forward, // the second side button (XBUTTON2)
};

struct MouseDownEvent {
    MouseButton button = MouseButton::Left;
    Point position;
    Modifiers modifiers;
    // 1 for a single press, 2 for the second of a double click, and so on.
    uint32_t click_count = 1;
};

struct MouseUpEvent {
    MouseButton button = MouseButton::Left;
    Point position;
    Modifiers modifiers;
    uint32_t click_count = 1;
};

struct MouseMoveEvent {
    Point position;
    Modifiers modifiers;
    // The button held down while moving, if any.
    std::optional<MouseButton> pressed;
};

// The pointer left the window.
struct MouseExitedEvent {
    Modifiers modifiers;
};

// Wheel and touchpad scrolling. Positive y scrolls towards the top of the content (the wheel
// turned away from the user), positive x towards its left.
struct ScrollDelta {
    enum class Unit : uint8_t {
        Lines,
        Pixels,
    };
    Unit unit = Unit::Lines;
    Point amount;

    static ScrollDelta lines(float x, float y) { return { Unit::Lines, { x, y } }; }
    static ScrollDelta pixels(float x, float y) { return { Unit::Pixels, { x, y } }; }
    Point in_pixels(float line_height) const
    {
        return unit == Unit::Lines ? Point { amount.x * line_height, amount.y * line_height } : amount;
    }
};

struct ScrollWheelEvent {
    Point position;
    Modifiers modifiers;
    ScrollDelta delta;
};

// Another window took the mouse while a button was held down (a dialog opened, the system began a
// move of the window): presses under way end without a release, and click nothing.
struct MouseCaptureLostEvent { };

using MouseEvent = std::variant<MouseDownEvent, MouseUpEvent, MouseMoveEvent, MouseExitedEvent, ScrollWheelEvent,
    MouseCaptureLostEvent>;

// A press and a release of the same button on the same element.
struct ClickEvent {
    MouseDownEvent down;
    MouseUpEvent up;
    // From the keyboard: Enter or Space on the focused element.
    bool from_keyboard = false;

    uint32_t click_count() const { return down.click_count; }
    Modifiers modifiers() const { return up.modifiers; }
};

} // namespace vumo::gui
