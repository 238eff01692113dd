#include "ui/theme/theme.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vumo::ui {

namespace {

constexpr Color hex(uint32_t rgb)
{
    return { float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f, 1 };
}

constexpr Palette light {
    .background = hex(0xF3F3F3),
    .surface = hex(0xFBFBFB),
    .panel = hex(0xFFFFFF),
    .text = hex(0x1B1B1B),
    .accent = hex(0xC2410C),
    .danger = hex(0xC4314B),
    .danger_background = hex(0xFDE7E9),
    .success = hex(0x107C10),
    .info = hex(0x0A5AA4),
    .warning = hex(0x875000),
    .on_accent = hex(0xFFFFFF),
    .shadow = hex(0x141414),
    .tint = 0,
    .secondary_text = 0.78f,
    .muted_text = 0.63f,
    .faint_text = 0.36f,
    .divider = 0.10f,
    .control_border = 0.22f,
    .control_fill = 0.045f,
    .subtle_fill = 0.08f,
    .accent_fill = 0.12f,
    .strong_fill = 0.12f,
    .syntax_lightness = 0.60f,
    .syntax_chroma = 0.15f,
};

constexpr Palette dark {
    .background = hex(0x101012),
    .surface = hex(0x18191B),
    .panel = hex(0x222326),
    .text = hex(0xCDD0D5),
    .accent = hex(0xFB923C),
    .danger = hex(0xF07A8C),
    .danger_background = hex(0x331E20),
    .success = hex(0x6CCB5F),
    .info = hex(0x60CDFF),
    .warning = hex(0xF2C661),
    .on_accent = hex(0x1A0F0A),
    .shadow = hex(0x000000),
    .tint = 0,
    .secondary_text = 0.77f,
    .muted_text = 0.58f,
    .faint_text = 0.34f,
    .divider = 0.08f,
    .control_border = 0.16f,
    .control_fill = 0.045f,
    .subtle_fill = 0.08f,
    .accent_fill = 0.10f,
    .strong_fill = 0.10f,
    .syntax_lightness = 0.74f,
    .syntax_chroma = 0.12f,
};

constexpr Palette dark_gray {
    .background = hex(0x1C1C1C),
    .surface = hex(0x272727),
    .panel = hex(0x353535),
    .text = hex(0xF3F3F3),
    .accent = hex(0xFB923C),
    .danger = hex(0xF07A8C),
    .danger_background = hex(0x442726),
    .success = hex(0x6CCB5F),
    .info = hex(0x60CDFF),
    .warning = hex(0xF2C661),
    .on_accent = hex(0x1A0F0A),
    .shadow = hex(0x000000),
    .tint = 0,
    .secondary_text = 0.70f,
    .muted_text = 0.52f,
    .faint_text = 0.32f,
    .divider = 0.09f,
    .control_border = 0.20f,
    .control_fill = 0.05f,
    .subtle_fill = 0.09f,
    .accent_fill = 0.15f,
    .strong_fill = 0.11f,
    .syntax_lightness = 0.74f,
    .syntax_chroma = 0.12f,
};

} // namespace

Palette const& light_palette() { return light; }
Palette const& dark_palette() { return dark; }
Palette const& dark_gray_palette() { return dark_gray; }

std::optional<float> ThemeState::accent_fill_override(Side side) const
{
    int32_t const bits = m_accent_fill_override[index(side)].load();
    if (bits == -1)
        return std::nullopt;
    return std::bit_cast<float>(bits);
}

void ThemeState::set_accent_fill_override(Side side, float opacity)
{
    store(m_accent_fill_override[index(side)], opacity < 0 ? int32_t(-1) : std::bit_cast<int32_t>(opacity));
}

void ThemeState::reset()
{
    uint32_t const before = generation();
    set_dark(false);
    set_gray(false);
    set_paper_tint(false);
    set_material(false);
    set_acrylic(false);
    for (Side side : { Side::Light, Side::Dark }) {
        set_background_override(side, no_color);
        set_surface_override(side, no_color);
        set_paper_override(side, no_color);
        set_accent_override(side, no_color);
        set_on_accent_override(side, no_color);
        set_accent_fill_override(side, -1);
    }
    set_panel_override(no_color);
    set_ui_scale(100);
    set_sidebar_width_setting(0);
    set_sidebar_rail(false);
    set_sidebar_hidden(false);
    set_sidebar_edge(1);
    if (generation() != before)
        m_generation.store(before + 1);
}

ThemeState& theme_state()
{
    static ThemeState state;
    return state;
}

Side current_side() { return theme_state().dark() ? Side::Dark : Side::Light; }

Palette const& current_palette()
{
    ThemeState const& state = theme_state();
    if (!state.dark())
        return light;
    return state.gray() ? dark_gray : dark;
}

float scaled_px(float n) { return static_cast<float>(theme_state().ui_scale()) * n / 100.0f; }

float sidebar_width()
{
    ThemeState const& state = theme_state();
    float width = 0;
    if (state.sidebar_hidden()) {
        uint32_t const edge = state.sidebar_edge();
        width = edge == 0 ? 2.0f : edge == 2 ? 8.0f : 4.0f;
    } else if (state.sidebar_rail()) {
        width = 52;
    } else {
        float const setting = state.sidebar_width_setting();
        width = setting == 0 ? 248.0f : setting;
    }
    return scaled_px(width);
}

Color unpack(PackedColor packed) { return hex(static_cast<uint32_t>(packed)); }

PackedColor pack(Color color)
{
    auto byte
        = [](float channel) { return static_cast<int32_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f)); };
    return (byte(color.r) << 16) | (byte(color.g) << 8) | byte(color.b);
}

Color with_alpha(Color color, float alpha) { return { color.r, color.g, color.b, alpha }; }

gui::Hsla to_hsla(Color color) { return gui::Hsla::from_rgba(color); }

} // namespace vumo::ui
