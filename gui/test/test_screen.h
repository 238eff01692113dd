#pragma once

// Windows of the headless test platform on a made-up screen: each is a Window drawn into a
// recording renderer with exact text metrics, at a rectangle of the screen the test describes by
// its monitors. Popups work as on Windows: owned by their parent and above every normal window,
// opened hidden, moved and shown by foreground tasks, and their margins let presses through to a
// window beneath (gui/popup/popup_hit_test.h). Presses at screen points go to the window the
// system would give them to (TestPlatform::simulate_screen_click).
//
// A window here has no frame: its client area is its rectangle. As on Windows, one normal window at
// most is active: the last one shown or activated, until the test deactivates them all (the user
// went to another program).

#include "gui/scene/renderer.h"
#include "gui/window/window.h"
#include "gui/window/window_host.h"

#include <cstddef>
#include <memory>

namespace vumo::gui::test {

class TestPlatform;

class ScreenWindow final : public WindowHost {
public:
    ScreenWindow(TestPlatform& platform, App& app, TextSystem& text_system, WindowOptions const& options,
        RootBuilder root, ScreenRect rect, float scale);
    ScreenWindow(ScreenWindow const&) = delete;
    ScreenWindow& operator=(ScreenWindow const&) = delete;
    ~ScreenWindow() override;

    Window& window() { return *m_window; }
    RecordingRenderer const& renderer() const { return m_renderer; }
    // How many moves reached the window.
    size_t move_count() const { return m_moves; }
    // What a move does once its task runs.
    void apply_move(ScreenRect rect);
    // Puts the window at the rectangle and shows it, as the system does by itself (full screen,
    // activation): not counted as a move.
    void place(ScreenRect rect);

    ScreenRect screen_rect() const override { return m_rect; }
    ScreenRect client_rect() const override { return m_rect; }
    bool is_visible() const override { return m_visible; }
    void move_and_show(ScreenRect rect) override;
    void set_content_region(std::optional<ScreenRect> region) override { m_content_region = region; }
    std::optional<ScreenRect> content_region() const override { return m_content_region; }
    void set_hit_test_transparent(bool transparent) override { m_transparent = transparent; }
    bool hit_test_transparent() const override { return m_transparent; }
    void* native_handle() const override { return nullptr; }
    void activate() override;
    // Over the whole monitor the window's centre lies on; back to the rectangle it had.
    void set_fullscreen(bool fullscreen) override;

private:
    TestPlatform& m_platform;
    App& m_app;
    RecordingRenderer m_renderer;
    std::unique_ptr<Window> m_window;
    ScreenRect m_rect;
    float m_scale;
    bool m_visible;
    size_t m_moves = 0;
    std::optional<ScreenRect> m_content_region;
    bool m_transparent = false;
    // In full screen: the rectangle to return to.
    std::optional<ScreenRect> m_windowed_rect;
};

} // namespace vumo::gui::test
