#pragma once

// Bringing one of our windows to the front for a request from outside (a later start, the
// notification icon, the hot key), and putting a window back at its saved place.
//
// Windows refuses a plain SetForegroundWindow from a process that did not get the last input, so
// the switch is made while this thread is attached to the input of the thread that owns the
// foreground (and of the thread that asked, when known), retried for a bounded time on a thread
// of its own: the UI thread never waits for it and the outcome only reaches the log.

#include "gui/forward.h"
#include "gui/popup/monitors.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vumo::app {

// What the to-front steps ask of the window system; Win32 in the program, a script in tests.
class ForegroundControl {
public:
    virtual ~ForegroundControl() = default;
    virtual bool is_minimised() = 0;
    virtual void restore() = 0;
    virtual bool in_front() = 0;
    // The thread of the window in front, 0 when no window is in front.
    virtual uint32_t foreground_thread() = 0;
    virtual uint32_t current_thread() = 0;
    virtual bool attach_input(uint32_t thread, bool attach) = 0;
    // Raises the window and asks for the foreground.
    virtual void raise() = 0;
    // The class name of the window in front, none when no window is in front.
    virtual std::optional<std::string> foreground_class() = 0;
    virtual std::chrono::steady_clock::time_point now() = 0;
    virtual void sleep(std::chrono::milliseconds duration) = 0;
};

struct ToFrontTiming {
    std::chrono::milliseconds restore_wait { 400 };
    std::chrono::milliseconds restore_poll { 5 };
    std::chrono::milliseconds tries_for { 800 };
    std::chrono::milliseconds between_tries { 40 };
};

// The threads whose input is joined for one try: the foreground's thread and the requester's,
// without 0 and this thread, ascending and each once.
std::vector<uint32_t> threads_to_attach(uint32_t foreground_thread, std::optional<uint32_t> requester, uint32_t self);

// The steps of the "to-front" thread: restores a minimised window, then tries until the window
// is in front or the time is up. Whether it ended in front; the log tells how it went.
bool run_to_front(ForegroundControl& control, std::optional<uint32_t> requester, ToFrontTiming const& timing = {});

// Starts the "to-front" thread for the window. A window without a native handle is left alone; a
// requester id of 0 counts as none.
void bring_window_to_front(gui::Window const& window, bool has_requester, uint32_t requester_thread);
// The same for a native window (an HWND).
void bring_native_window_to_front(void* window, std::optional<uint32_t> requester_thread);

// A saved place: the client area in logical units.
struct SavedPlace {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
};

// Where a window's frame goes and how large it is, in screen pixels.
struct FramePlace {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(FramePlace const&, FramePlace const&) = default;
};

// The frame that puts a window's client area at the saved place on a monitor of `scale` pixels
// per logical unit, given its present frame and client rectangles: the extra size of the frame
// is split around the client area, the odd pixel going right and down. Saved values that are not
// numbers count as 0; the rest saturate at the 32-bit range.
FramePlace frame_for_saved_place(gui::ScreenRect frame, gui::ScreenRect client, SavedPlace const& place, float scale);

// Moves the window (an HWND) there without changing its z-order or activating it. False when its
// rectangles cannot be read (nothing logged) or the move fails (logged).
bool restore_window_place(void* window, SavedPlace const& place, float scale);

} // namespace vumo::app
