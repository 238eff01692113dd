#include "gui/test/test_screen.h"

#include "gui/test/test_platform.h"

#include <cmath>

namespace vumo::gui::test {

ScreenWindow::ScreenWindow(TestPlatform& platform, App& app, TextSystem& text_system, WindowOptions const& options,
    RootBuilder root, ScreenRect rect, float scale)
    : m_platform(platform)
    , m_app(app)
    , m_rect(rect)
    , m_scale(scale)
    , m_visible(options.kind == WindowKind::Normal && options.show)
{
    WindowOptions window_options = options;
    window_options.viewport
        = { static_cast<float>(rect.x1 - rect.x0) / scale, static_cast<float>(rect.y1 - rect.y0) / scale };
    window_options.scale_factor = scale;
    m_window = std::make_unique<Window>(app, text_system, window_options, std::move(root), &m_renderer);
    m_window->set_host(this);
    m_window->refresh();
}

ScreenWindow::~ScreenWindow()
{
    // Its listeners may hold entity handles: they go while the App lives.
    m_window.reset();
}

void ScreenWindow::move_and_show(ScreenRect rect)
{
    // As on Windows: after the current update, and not at all once the window is closed.
    auto move = m_app.spawn([&platform = m_platform, id = m_window->id(), rect](AsyncApp) -> Task<void> {
        if (auto* window = platform.screen_window(id))
            window->apply_move(rect);
        co_return;
    });
    move.detach();
}

void ScreenWindow::apply_move(ScreenRect rect)
{
    ++m_moves;
    m_rect = rect;
    m_visible = true;
    m_window->resize(
        { static_cast<float>(rect.x1 - rect.x0) / m_scale, static_cast<float>(rect.y1 - rect.y0) / m_scale }, m_scale);
}

} // namespace vumo::gui::test
