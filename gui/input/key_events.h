#pragma once

// Keyboard input as the platform delivers it to a window: a key going down (again for each
// auto-repeat), text typed by the keys (after the key's down event; dead keys and input methods
// may type without one), and a key going up.

#include "gui/keys/keystroke.h"

#include <string>

namespace vumo::gui {

struct KeyDownEvent {
    Keystroke keystroke;
    // An auto-repeat of a key that is held down.
    bool is_held = false;
};

struct KeyUpEvent {
    Keystroke keystroke;
};

struct TextInputEvent {
    std::string text;
};

} // namespace vumo::gui
