#pragma once

// Keystroke interceptors: callbacks of the application that see every key going down in any of
// its windows before the window dispatches it (before drags, bindings and listeners), and may
// consume it. A global hot key's rebinding field or a key recorder needs the key as typed, before
// a binding turns it into an action.

#include "gui/app/subscription.h"
#include "gui/forward.h"
#include "gui/input/key_events.h"

#include <functional>

namespace vumo::gui {

// True consumes the key: the window dispatches nothing of it, and its text is not typed. (Made
// where Window is complete: GCC 12 measures the argument types of a move_only_function.)
using KeystrokeInterceptor = std::move_only_function<bool(KeyDownEvent const&, Window&, App&)>;

// Interceptors run in the order they were added, until one consumes the key.
Subscription intercept_keystrokes(App& app, KeystrokeInterceptor interceptor);

// Runs the interceptors for a key going down in `window`; whether one consumed it. Inside an
// update of the App.
bool run_keystroke_interceptors(App& app, KeyDownEvent const& event, Window& window);

} // namespace vumo::gui
