#pragma once

// The application's keymap: one for all its windows. Changing it redraws every window, so that
// shortcut hints follow.

#include "gui/forward.h"
#include "gui/keys/keymap.h"

#include <vector>

namespace vumo::gui {

Keymap const& keymap(App const& app);
void bind_keys(App& app, std::vector<KeyBinding> bindings);
void clear_key_bindings(App& app);

} // namespace vumo::gui
