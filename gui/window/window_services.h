#pragma once

// What a window tells about itself as it lives on the screen, and what views may watch: whether
// it is the active window, where it is, the system's light or dark look and accent colour, the
// system's settings (animations, wheel, keyboard cues...), and the raw messages the system sends
// it. The platform reports each change to the Window (Window::set_active and its siblings); the
// Window keeps the value and calls the observers, each inside an update of the App.
//
// No system headers here: the types are plain so that views and tests use them anywhere.

#include "gui/app/subscriber_set.h"
#include "gui/app/subscription.h"
#include "gui/forward.h"
#include "gui/popup/monitors.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vumo::gui {

// The system's look for applications.
enum class AppearanceMode : uint8_t {
    Light,
    Dark,
};

struct Appearance {
    AppearanceMode mode = AppearanceMode::Light;
    // The user's accent colour, 0xRRGGBB; none when the system gives none.
    std::optional<uint32_t> accent;

    bool is_dark() const { return mode == AppearanceMode::Dark; }
    friend bool operator==(Appearance const&, Appearance const&) = default;
};

// The system settings windows follow. Each has the value the system uses when it cannot be read.
struct SystemSettings {
    // Animations inside windows (the system's client-area animations).
    bool animations = true;
    // Lines scrolled by a notch of the wheel; none when a notch scrolls a page.
    std::optional<uint32_t> wheel_scroll_lines = 3;
    // Characters scrolled by a notch of a horizontal wheel.
    uint32_t wheel_scroll_chars = 3;
    // Access keys always underlined, not only after Alt was pressed.
    bool keyboard_cues = false;
    uint32_t double_click_ms = 500;
    uint32_t mouse_hover_ms = 400;
    // How long the caret stays on and off; none when it does not blink.
    std::optional<uint32_t> caret_blink_ms = 530;

    friend bool operator==(SystemSettings const&, SystemSettings const&) = default;
};

// A message as the system delivered it to the window, for code that needs what the framework does
// not turn into input (WM_COPYDATA from another program, say). On Windows: the HWND, the message
// number and its two parameters.
struct NativeMessage {
    void* window = nullptr;
    uint32_t message = 0;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
};

// Sees each message before the framework handles it; returns the message's result when it took
// the message, none to let it go on.
using MessageHook = std::move_only_function<std::optional<intptr_t>(NativeMessage const&, App&)>;

// Called after the watched value of a window changed; the window gives the new value.
using WindowObserver = std::move_only_function<void(Window&, App&)>;

namespace detail {

enum class WindowTopic : uint8_t {
    Activation,
    Bounds,
    Appearance,
    SystemSettings,
    FocusLost,
};

// The state behind a Window's services; a Window holds one. Made in window_services.cpp, where
// the callbacks' argument types are complete.
struct WindowServiceState {
    WindowServiceState();
    ~WindowServiceState();

    bool active = false;
    bool fullscreen = false;
    Appearance appearance;
    SystemSettings settings;
    std::shared_ptr<SubscriberSet<WindowTopic, WindowObserver>> observers;
    std::shared_ptr<SubscriberSet<int, MessageHook>> hooks;
};

} // namespace detail

} // namespace vumo::gui
