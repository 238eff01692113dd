#pragma once

// A Window on screen: the HWND, its messages turned into the Window's input, and its frames
// drawn through a WindowSurface.
//
// - DPI: the process is per-monitor aware (v2 where the system has it); the scale factor is the
//   window's DPI / 96 and follows WM_DPICHANGED, taking the size the system proposes.
// - Custom caption: WM_NCCALCSIZE gives the caption's rows to the client area while the system
//   keeps its resize frame on the other edges; DwmExtendFrameIntoClientArea keeps the frame's
//   shadow. WM_NCHITTEST answers the top resize edge and the caption's parts from the window-control
//   areas of the frame on screen (see frame_hit_test.h). The caption buttons' presses are ours:
//   the system would draw its own old buttons over ours while tracking them.
// - Mouse: positions in logical pixels; click counts by the system's double-click time and
//   rectangle; the side buttons are Back and Forward; the mouse is captured while a button is
//   down, and a capture taken away is reported (MouseCaptureLostEvent).
// - Keys: WM_KEYDOWN and WM_SYSKEYDOWN become keystrokes; the characters WM_CHAR brings become
//   text input, unless a binding took the key that typed them.
// - Input methods: while a field that edits text has the focus, WM_IME_* become input-method
//   events for its input handler, and the input method's windows follow its text.
// - Popups (WindowKind::Popup): WS_POPUP owned by the parent, a tool window that never takes the
//   activation (WS_EX_NOACTIVATE, MA_NOACTIVATE), opened hidden; layered (per-pixel alpha through
//   UpdateLayeredWindow) when the background is transparent. WM_NCHITTEST answers HTTRANSPARENT
//   where the content region or hit-test transparency lets the mouse through to another window of
//   the thread (gui/popup/popup_hit_test.h). Moves run as foreground tasks.
//
// UI thread only.

#include "gui/forward.h"
#include "gui/platform/win32/click_counter.h"
#include "gui/platform/win32/ole_drop_target.h"
#include "gui/platform/win32/window_surface.h"
#include "gui/window/window.h"
#include "gui/window/window_host.h"

#include <windows.h>

#include <chrono>
#include <memory>

namespace vumo::gui {

// How long the phases of the last frame took.
struct NativeFrameTimings {
    FrameTimings window; // build, layout, prepaint, paint
    std::chrono::nanoseconds raster {};
    std::chrono::nanoseconds present {};
};

class NativeWindow final : public WindowHost {
public:
    static Result<std::unique_ptr<NativeWindow>> create(
        Win32Platform& platform, App& app, WindowOptions const& options, RootBuilder root);
    NativeWindow(NativeWindow const&) = delete;
    NativeWindow& operator=(NativeWindow const&) = delete;
    ~NativeWindow() override;

    HWND hwnd() const { return m_hwnd; }
    WindowId id() const { return m_window->id(); }
    Window& window() { return *m_window; }
    WindowSurface& surface() { return *m_surface; }
    float scale_factor() const { return m_scale; }
    bool is_popup() const { return m_popup; }

    // WindowHost (native_window_popup_win32.cpp).
    ScreenRect screen_rect() const override;
    ScreenRect client_rect() const override;
    bool is_visible() const override;
    void move_and_show(ScreenRect rect) override;
    void set_content_region(std::optional<ScreenRect> region) override { m_content_region = region; }
    std::optional<ScreenRect> content_region() const override { return m_content_region; }
    void set_hit_test_transparent(bool transparent) override { m_hit_test_transparent = transparent; }
    bool hit_test_transparent() const override { return m_hit_test_transparent; }
    void* native_handle() const override { return m_hwnd; }
    // Window services (native_window_services_win32.cpp).
    void activate() override;
    void minimize() override;
    void maximize() override;
    void restore() override;
    bool is_maximized() const override;
    void set_title(std::string const& title) override;
    void set_fullscreen(bool fullscreen) override;
    void cancel_composition() override;

    // Draws and presents a frame when the window is dirty; whether it drew.
    bool draw_if_dirty();
    void draw_now();
    NativeFrameTimings const& last_frame_timings() const { return m_timings; }

    // Closes the window (WM_CLOSE's default: destroy it).
    void close();

    // The window procedure's work; `hwnd` is this window's (known before CreateWindowExW returns).
    LRESULT handle_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

private:
    class TimedRenderer;

    NativeWindow(Win32Platform& platform, App& app);
    Result<void> open(WindowOptions const& options, RootBuilder root);
    Result<void> open_popup(WindowOptions const& options, RootBuilder root);
    LRESULT on_popup_hit_test(LPARAM lparam) const;

    Point logical(int32_t x, int32_t y) const
    {
        return { static_cast<float>(x) / m_scale, static_cast<float>(y) / m_scale };
    }
    Size client_size_logical() const;
    int32_t resize_border() const;
    void update_scale(UINT dpi);
    void extend_frame();
    void present_only(HDC dc);

    LRESULT on_nc_calc_size(WPARAM wparam, LPARAM lparam);
    LRESULT on_nc_hit_test(LPARAM lparam);
    void on_mouse_button(MouseButton button, bool down, LPARAM lparam);
    void on_mouse_move(LPARAM lparam, bool client);
    void on_wheel(UINT message, WPARAM wparam, LPARAM lparam);
    bool on_key(UINT message, WPARAM wparam, LPARAM lparam);
    void on_char(WPARAM wparam);
    // Input methods (native_window_ime_win32.cpp): true when the message was answered, with
    // `result`; false leaves it to the system.
    bool on_ime_message(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);
    // Moves the input method's windows to the focused field's text.
    void place_ime_windows();
    LRESULT query_char_position(LPARAM lparam);
    bool on_set_cursor(LPARAM lparam);
    void on_capture_changed(LPARAM lparam);
    void dispatch(PlatformInput const& input);
    // The system's drag distance, and the window as a target of drops (native_drop_win32.cpp).
    void register_drag_and_drop();
    // The Window's first look, settings and activation: the window may have been activated
    // before the Window was made.
    void start_services();
    // The system's look and settings, read again and reported to the Window.
    void read_system_look();
    std::optional<LRESULT> run_message_hooks(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

    Win32Platform& m_platform;
    App& m_app;
    HWND m_hwnd = nullptr;
    bool m_custom_titlebar = true;
    Size m_min_size;
    float m_scale = 1;
    UINT m_dpi = 96;
    std::unique_ptr<WindowSurface> m_surface;
    std::unique_ptr<TimedRenderer> m_timed_renderer;
    std::unique_ptr<Window> m_window;
    NativeFrameTimings m_timings;

    ClickCounter m_clicks;
    uint32_t m_buttons_down = 0; // a bit per MouseButton
    bool m_releasing_capture = false;
    bool m_tracking_leave = false;
    bool m_tracking_nc_leave = false;
    // The caption button pressed and not yet released (WM_NCLBUTTONDOWN on it).
    LRESULT m_caption_press = 0;
    Utf16CharJoiner m_chars;
    bool m_drop_chars = false;
    bool m_in_size_move = false;
    bool m_popup = false;
    std::optional<ScreenRect> m_content_region;
    bool m_hit_test_transparent = false;
    // Destroyed by its owner rather than closed: the platform is not told.
    bool m_destroying = false;
    // Files dragged over the window from any program; revoked as the window goes.
    std::unique_ptr<DropTargetRegistration> m_drop_target;
    // In full screen: the style and placement to return to.
    struct SavedPlacement {
        DWORD style = 0;
        WINDOWPLACEMENT placement {};
    };
    std::optional<SavedPlacement> m_fullscreen;
};

} // namespace vumo::gui
