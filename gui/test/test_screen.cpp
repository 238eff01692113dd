#include "gui/test/test_screen.h"

#include "gui/test/test_platform.h"

#include <cmath>
#include <vector>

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
    place(rect);
}

void ScreenWindow::place(ScreenRect rect)
{
    m_rect = rect;
    m_visible = true;
    m_window->resize(
        { static_cast<float>(rect.x1 - rect.x0) / m_scale, static_cast<float>(rect.y1 - rect.y0) / m_scale }, m_scale);
    m_window->report_bounds_changed();
}

void ScreenWindow::activate() { m_platform.activate_window(m_window->id()); }

void ScreenWindow::set_fullscreen(bool fullscreen)
{
    if (fullscreen == m_windowed_rect.has_value() || m_window->kind() == WindowKind::Popup)
        return;
    ScreenRect target;
    if (fullscreen) {
        auto const monitors = m_platform.monitors();
        std::vector<MonitorInfo> const known = monitors.empty() ? std::vector { default_monitor() } : monitors;
        target = monitor_at(known, (m_rect.x0 + m_rect.x1) / 2, (m_rect.y0 + m_rect.y1) / 2).monitor;
        m_windowed_rect = m_rect;
    } else {
        target = *m_windowed_rect;
        m_windowed_rect.reset();
    }
    m_window->set_fullscreen_state(fullscreen);
    place(target);
}

} // namespace vumo::gui::test
