#include "ui/motion/motion.h"

#include <algorithm>
#include <atomic>

namespace vumo::ui {

namespace {

std::atomic<bool> g_animations_enabled { true };
std::atomic<uint64_t> g_leave_token { 0 };

constexpr std::chrono::milliseconds morph_duration { 180 };

float lerp(float from, float to, float t) { return from + (to - from) * t; }

} // namespace

bool animations_enabled() { return g_animations_enabled.load(); }
void set_animations_enabled(bool enabled) { g_animations_enabled.store(enabled); }

gui::Animation popup_appear_animation() { return { std::chrono::milliseconds(80), ease_out_quint }; }
gui::Animation shelf_appear_animation() { return { std::chrono::milliseconds(120), ease_out_quint }; }
gui::Animation panel_appear_animation() { return { std::chrono::milliseconds(180), ease_out_quint }; }
gui::Animation fade_animation() { return { std::chrono::milliseconds(120), gui::linear }; }

uint64_t next_leave_token() { return g_leave_token.fetch_add(1) + 1; }

Morph::Morph(gui::Bounds from, Color from_color, gui::Bounds to, Color to_color, gui::Instant start)
    : m_from(from)
    , m_from_color(from_color)
    , m_to(to)
    , m_to_color(to_color)
    , m_start(start)
{
}

Morph::Frame Morph::frame(gui::Instant now)
{
    float const p
        = std::min(std::chrono::duration<float>(now - m_start) / std::chrono::duration<float>(morph_duration), 1.0f);
    if (p >= 1)
        m_done = true;
    float const e = std::clamp(ease_out_quint(std::max(p, 0.0f)), 0.0f, 1.0f);
    return {
        { { lerp(m_from.origin.x, m_to.origin.x, e), lerp(m_from.origin.y, m_to.origin.y, e) },
            { lerp(m_from.size.width, m_to.size.width, e), lerp(m_from.size.height, m_to.size.height, e) } },
        { lerp(m_from_color.r, m_to_color.r, e), lerp(m_from_color.g, m_to_color.g, e),
            lerp(m_from_color.b, m_to_color.b, e), lerp(m_from_color.a, m_to_color.a, e) },
    };
}

Morph start_morph(gui::Bounds from, Color from_color, gui::Bounds to, Color to_color, gui::Instant now)
{
    return Morph(from, from_color, to, to_color, now);
}

gui::Div leaving_cover()
{
    return gui::div().id("leaving-cover").absolute().top(gui::px(0)).left(gui::px(0)).w_full().h_full().occlude();
}

} // namespace vumo::ui
