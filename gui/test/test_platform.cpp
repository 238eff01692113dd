#include "gui/test/test_platform.h"

#include "gui/popup/popup_hit_test.h"
#include "gui/test/test_screen.h"

#include <algorithm>
#include <cmath>

namespace vumo::gui::test {

void DeterministicBackground::submit(std::move_only_function<void()> job)
{
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
}

bool DeterministicBackground::run_next()
{
    std::move_only_function<void()> job;
    {
        std::lock_guard lock(m_mutex);
        if (m_jobs.empty())
            return false;
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
    }
    job();
    return true;
}

size_t DeterministicBackground::pending() const
{
    std::lock_guard lock(m_mutex);
    return m_jobs.size();
}

TestPlatform::TestPlatform()
    : m_monitors { default_monitor() }
{
}

TestPlatform::~TestPlatform() { close_windows(); }

void TestPlatform::run_until_parked(LoopHandler& handler)
{
    // A window that is dirty after every frame would never let the loop park: a few rounds of
    // drawing are enough for anything that settles.
    int draw_rounds = 0;
    for (;;) {
        bool const ran = handler.run_pending();
        if (ran || m_background.run_next())
            continue;
        if (draw_rounds++ >= 8 || !settle_windows())
            break;
    }
}

void TestPlatform::advance_clock(LoopHandler& handler, Duration by)
{
    Instant const target = m_clock.now() + by;
    run_until_parked(handler);
    for (auto next = handler.next_deadline(); next && *next <= target; next = handler.next_deadline()) {
        if (*next > m_clock.now())
            m_clock.set(*next);
        run_until_parked(handler);
    }
    m_clock.set(target);
    run_until_parked(handler);
}

void TestPlatform::run(LoopHandler& handler)
{
    m_quit = false;
    while (!m_quit) {
        run_until_parked(handler);
        if (m_quit)
            break;
        auto const next = handler.next_deadline();
        if (!next)
            break;
        if (*next > m_clock.now())
            m_clock.set(*next);
    }
}

namespace {

int32_t pixels(float logical, float scale) { return static_cast<int32_t>(std::lround(logical * scale)); }

} // namespace

Result<WindowId> TestPlatform::open_window(App& app, WindowOptions const& options, RootBuilder root)
{
    ScreenRect rect;
    float scale;
    if (options.kind == WindowKind::Popup) {
        ScreenWindow* const parent = options.parent ? screen_window(*options.parent) : nullptr;
        if (!parent)
            return Error::from_kind(ErrorKind::InvalidInput, "a popup window needs an open parent window");
        Bounds const bounds = options.bounds.value_or(Bounds { {}, options.viewport });
        float const parent_scale = parent->window().scale_factor();
        ScreenRect const client = parent->client_rect();
        int32_t const x = client.x0 + pixels(bounds.origin.x, parent_scale);
        int32_t const y = client.y0 + pixels(bounds.origin.y, parent_scale);
        scale = monitor_at(m_monitors, x, y).scale;
        rect = { x, y, x + std::max(1, static_cast<int32_t>(std::ceil(bounds.size.width * scale))),
            y + std::max(1, static_cast<int32_t>(std::ceil(bounds.size.height * scale))) };
    } else {
        MonitorInfo const first = m_monitors.empty() ? default_monitor() : m_monitors.front();
        scale = first.scale;
        Bounds const bounds
            = options.bounds.value_or(Bounds { { first.work.x0 / scale, first.work.y0 / scale }, options.viewport });
        int32_t const x = pixels(bounds.origin.x, scale);
        int32_t const y = pixels(bounds.origin.y, scale);
        rect = { x, y, x + pixels(bounds.size.width, scale), y + pixels(bounds.size.height, scale) };
    }
    auto window = std::make_unique<ScreenWindow>(*this, app, m_text_system, options, std::move(root), rect, scale);
    WindowId const id = window->window().id();
    window->window().set_appearance(m_appearance);
    window->window().report_system_settings(m_settings);
    m_windows.emplace(id, std::move(window));
    if (options.kind == WindowKind::Popup) {
        m_order.push_back(id);
    } else {
        auto const first_popup = std::ranges::find_if(
            m_order, [&](WindowId w) { return screen_window(w)->window().kind() == WindowKind::Popup; });
        m_order.insert(first_popup, id);
        if (options.show)
            activate_window(id);
    }
    return id;
}

void TestPlatform::close_windows()
{
    // Out of the map first: a window going must not find itself there.
    auto windows = std::move(m_windows);
    m_windows.clear();
    m_order.clear();
    m_active.reset();
    windows.clear();
}

ScreenWindow* TestPlatform::screen_window(WindowId id) const
{
    auto it = m_windows.find(id);
    return it == m_windows.end() ? nullptr : it->second.get();
}

Window* TestPlatform::find_window(WindowId id)
{
    auto* window = screen_window(id);
    return window ? &window->window() : nullptr;
}

void TestPlatform::close_window(WindowId id)
{
    auto it = m_windows.find(id);
    if (it == m_windows.end())
        return;
    auto closing = std::move(it->second);
    m_windows.erase(it);
    closing->window().app().window_closed();
    std::erase(m_order, id);
    bool const was_active = m_active == id;
    if (was_active)
        m_active.reset();
    // Owned popups go with their owner.
    std::vector<WindowId> owned;
    for (auto const& [other, window] : m_windows)
        if (window->window().parent() == id)
            owned.push_back(other);
    for (WindowId const other : owned)
        close_window(other);
    // As on Windows, the activation goes to the topmost window left.
    if (was_active)
        for (auto next = m_order.rbegin(); next != m_order.rend(); ++next)
            if (auto* window = screen_window(*next);
                window->window().kind() == WindowKind::Normal && window->is_visible()) {
                activate_window(*next);
                break;
            }
}

void TestPlatform::activate_window(WindowId id)
{
    ScreenWindow* const window = screen_window(id);
    if (!window || window->window().kind() == WindowKind::Popup)
        return;
    if (!window->is_visible())
        window->place(window->screen_rect());
    // Above the other normal windows, below the popups.
    std::erase(m_order, id);
    auto const first_popup = std::ranges::find_if(
        m_order, [&](WindowId w) { return screen_window(w)->window().kind() == WindowKind::Popup; });
    m_order.insert(first_popup, id);
    if (m_active == id)
        return;
    deactivate_windows();
    m_active = id;
    window->window().set_active(true);
}

void TestPlatform::deactivate_windows()
{
    if (auto const previous = std::exchange(m_active, std::nullopt))
        if (auto* window = screen_window(*previous))
            window->window().set_active(false);
}

void TestPlatform::set_appearance(Appearance const& appearance)
{
    m_appearance = appearance;
    for (WindowId const id : windows())
        if (auto* window = screen_window(id))
            window->window().set_appearance(appearance);
}

void TestPlatform::set_system_settings(SystemSettings const& settings)
{
    m_settings = settings;
    for (WindowId const id : windows())
        if (auto* window = screen_window(id))
            window->window().report_system_settings(settings);
}

bool TestPlatform::settle_windows()
{
    bool did = false;
    auto close_removed = [&] {
        for (WindowId const id : windows())
            if (auto* window = screen_window(id); window && window->window().remove_requested()) {
                close_window(id);
                did = true;
            }
    };
    close_removed();
    for (WindowId const id : windows()) {
        auto* window = screen_window(id);
        if (window && (window->window().is_dirty() || window->window().frame_count() == 0)) {
            window->window().draw();
            did = true;
        }
    }
    close_removed();
    return did;
}

std::optional<WindowId> TestPlatform::window_at(int32_t x, int32_t y) const
{
    for (auto it = m_order.rbegin(); it != m_order.rend(); ++it) {
        ScreenWindow const& window = *screen_window(*it);
        if (!window.is_visible() || !window.screen_rect().contains(x, y))
            continue;
        if (window.content_region() || window.hit_test_transparent()) {
            std::vector<ScreenRect> others;
            for (WindowId const other : m_order)
                if (other != *it && screen_window(other)->is_visible())
                    others.push_back(screen_window(other)->screen_rect());
            PopupHitArea const area { window.screen_rect(), window.content_region(), window.hit_test_transparent() };
            if (popup_hit_test(area, x, y, others) == PopupHit::Transparent)
                continue;
        }
        return *it;
    }
    return std::nullopt;
}

std::optional<WindowId> TestPlatform::simulate_screen_click(
    LoopHandler& handler, int32_t x, int32_t y, MouseButton button)
{
    auto const target = window_at(x, y);
    if (!target)
        return std::nullopt;
    ScreenWindow* window = screen_window(*target);
    float const scale = window->window().scale_factor();
    ScreenRect const client = window->client_rect();
    Point const position { static_cast<float>(x - client.x0) / scale, static_cast<float>(y - client.y0) / scale };
    window->window().dispatch_input(MouseDownEvent { button, position, {}, 1 });
    run_until_parked(handler);
    // The press may have closed the window.
    if ((window = screen_window(*target)))
        window->window().dispatch_input(MouseUpEvent { button, position, {}, 1 });
    run_until_parked(handler);
    return target;
}

} // namespace vumo::gui::test
