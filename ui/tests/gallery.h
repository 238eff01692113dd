#pragma once

// The gallery: a view drawn offscreen on the CPU renderer with real text, in each theme at each
// interface scale, and saved as PNG files for a person to look at (under the build tree's
// artifacts/gallery). Tests also read the pixels of a picture for their checks.
//
//     GalleryWindow window(app, [](Window&, App&) { return my_view(); }, { 240, 60 });
//     window.move_mouse({ 20, 20 });     // hover, press or focus before the picture
//     window.save("button-primary-hover-dark-125");
//
// shoot_all does that once per look. UI thread only.

#include "gui/element/element.h"
#include "gui/render/cpu/cpu_renderer.h"
#include "gui/test/test_app.h"
#include "gui/window/window.h"
#include "platform/error.h"
#include "ui/theme/theme.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vumo::ui::test {

// A theme at an interface scale.
struct Look {
    std::string_view name; // "light-100"
    bool dark = false;
    bool gray = false;
    uint32_t ui_scale = 100;
};

// Light, Dark and Dark gray, each at 100 % and 125 %.
std::span<Look const> gallery_looks();

// Puts the look state in `look` for a test, and back to its defaults afterwards.
class LookGuard {
public:
    explicit LookGuard(Look const& look);
    LookGuard();
    ~LookGuard();
    LookGuard(LookGuard const&) = delete;
    LookGuard& operator=(LookGuard const&) = delete;
};

using ViewBuilder = std::function<gui::AnyElement(gui::Window&, gui::App&)>;

// A window drawn on the CPU with DirectWrite's text, motion reduced so every animation shows its
// end. Each input settles the window as the message loop would.
class GalleryWindow {
public:
    GalleryWindow(gui::test::TestApp& app, ViewBuilder view, gui::Size viewport);
    ~GalleryWindow();
    GalleryWindow(GalleryWindow const&) = delete;
    GalleryWindow& operator=(GalleryWindow const&) = delete;

    gui::Window& window() { return *m_window; }
    // Draws again while anything is dirty (call after changing the look state).
    void redraw();

    void move_mouse(gui::Point position);
    void press(gui::Point position);
    void release(gui::Point position);
    void click(gui::Point position);
    // Presses and releases each keystroke of a sequence ("tab tab space").
    Result<void> keystrokes(std::string_view text);
    // The bounds of the element with this id in the frame on screen.
    Result<gui::Bounds> bounds_of(std::string_view id) const;

    // The last frame, premultiplied 0xAARRGGBB.
    gui::PixelBuffer const& frame() const { return m_renderer.frame(); }
    // 0xRRGGBB of a pixel at logical coordinates (frames are drawn at scale factor 1).
    uint32_t rgb_at(int x, int y) const;
    // Writes the last frame to artifacts/gallery/<name>.png; the path written, or why not.
    std::string save(std::string_view name) const;

private:
    bool send(gui::PlatformInput const& input);

    gui::test::TestApp& m_app;
    gui::CpuRenderer m_renderer;
    std::unique_ptr<gui::Window> m_window;
};

// Acts on the window before its picture is taken: hovers, presses, focuses by keyboard.
using Pose = std::function<void(GalleryWindow&)>;

// Draws the view once in every look and saves "<name>-<look>.png". What each picture's window
// looked like is handed to `check`, when given, while its look is still in force.
void shoot_all(std::string_view name, gui::Size viewport, ViewBuilder const& view, Pose const& pose = {},
    std::function<void(GalleryWindow&, Look const&)> const& check = {});

} // namespace vumo::ui::test
