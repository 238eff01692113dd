#pragma once

// The platform's side of a window on screen, as popups and their owners use it: where the window
// lies on the screen, moving and showing it, and which of its points take the mouse. The Win32
// window and the test platform's headless windows implement it; Window::host() gives it.
//
// Screen rectangles are in physical pixels; a region inside a window is in pixels relative to the
// window's top-left corner.
//
// UI thread only.

#include "gui/popup/monitors.h"

#include <optional>
#include <string>

namespace vumo::gui {

class WindowHost {
public:
    virtual ~WindowHost() = default;

    // The window's rectangle on the screen, frame included.
    virtual ScreenRect screen_rect() const = 0;
    // The client area's rectangle on the screen.
    virtual ScreenRect client_rect() const = 0;
    virtual bool is_visible() const = 0;

    // Moves the window to `rect` and shows it, without activating it and without changing its
    // place among the windows. The move runs as a foreground task after the current update; a
    // move that fails leaves the window where it was.
    virtual void move_and_show(ScreenRect rect) = 0;

    // Only the region takes the mouse: outside it, a point over another visible window of the
    // program goes through to that window. None: the whole window takes the mouse.
    virtual void set_content_region(std::optional<ScreenRect> region) = 0;
    virtual std::optional<ScreenRect> content_region() const = 0;
    // The whole window lets the mouse through to the program's windows beneath (a dragged ghost).
    virtual void set_hit_test_transparent(bool transparent) = 0;
    virtual bool hit_test_transparent() const = 0;

    // The system's handle of the window (an HWND on Windows); null where there is none.
    virtual void* native_handle() const = 0;

    // Brings the window to the front and gives it the keyboard, restoring it when minimised.
    virtual void activate() { }
    // What a custom caption's buttons and the window menu do; a host without a frame does
    // nothing. Closing goes through Window::remove, after the current update.
    virtual void minimize() { }
    virtual void maximize() { }
    virtual void restore() { }
    virtual bool is_maximized() const { return false; }
    // The caption text the system shows for the window (its taskbar button, Alt+Tab).
    virtual void set_title(std::string const&) { }
    // Enters or leaves full screen; the host reports the state it reached to its Window
    // (Window::set_fullscreen_state) and the bounds that came with it.
    virtual void set_fullscreen(bool) { }

    // The system's input method forgets the text it is composing (the window kept it already).
    virtual void cancel_composition() { }
};

} // namespace vumo::gui
