#include "ui/theme/colors.h"

#include "ui/theme/color_math.h"

#include <algorithm>
#include <cmath>

namespace vumo::ui {

namespace {

Color text_at(float opacity) { return with_alpha(current_palette().text, opacity); }

Color side_override(PackedColor packed, Color fallback) { return packed == no_color ? fallback : unpack(packed); }

} // namespace

Color text_color() { return current_palette().text; }
Color secondary_text_color() { return text_at(current_palette().secondary_text); }
Color muted_text_color() { return text_at(current_palette().muted_text); }
Color faint_text_color() { return text_at(current_palette().faint_text); }
Color divider_color() { return text_at(current_palette().divider); }
Color control_border_color() { return text_at(current_palette().control_border); }
Color control_fill_color() { return text_at(current_palette().control_fill); }
Color subtle_fill_color() { return text_at(current_palette().subtle_fill); }
Color strong_fill_color() { return text_at(current_palette().strong_fill); }

Color accent_color() { return side_override(theme_state().accent_override(current_side()), current_palette().accent); }

Color accent_ring_color() { return with_alpha(accent_color(), 0.55f); }

Color accent_fill_color()
{
    auto const opacity = theme_state().accent_fill_override(current_side());
    return with_alpha(accent_color(), opacity ? *opacity : current_palette().accent_fill);
}

Color on_accent_color()
{
    return side_override(theme_state().on_accent_override(current_side()), current_palette().on_accent);
}

Color accent_hover_color() { return lightness_shift(accent_color(), 0.04f); }
Color accent_pressed_color() { return lightness_shift(accent_color(), 0.08f); }

Color item_fill_color(bool selected) { return selected ? accent_fill_color() : subtle_fill_color(); }

Color danger_color() { return current_palette().danger; }
Color danger_background_color() { return current_palette().danger_background; }
Color success_color() { return current_palette().success; }
Color info_color() { return current_palette().info; }
Color warning_color() { return current_palette().warning; }
Color shadow_color() { return current_palette().shadow; }

Color surface_color()
{
    return side_override(theme_state().surface_override(current_side()), current_palette().surface);
}

Color panel_background_color()
{
    if (current_side() == Side::Light)
        return { 1, 1, 1, 1 };
    return side_override(theme_state().panel_override(), current_palette().panel);
}

Color chrome_background_color()
{
    ThemeState const& state = theme_state();
    Side const side = current_side();
    Palette const& palette = current_palette();
    if (state.paper_tint())
        return side_override(state.surface_override(side), palette.surface);
    Color const base = side_override(state.background_override(side), palette.background);
    Color const accent = side_override(state.accent_override(side), palette.accent);
    return mix(base, accent, palette.tint);
}

Color window_background_color()
{
    ThemeState const& state = theme_state();
    if (state.paper_tint())
        return paper_background_color();
    Color color = chrome_background_color();
    if (!state.material())
        return color;
    Side const side = current_side();
    if (state.background_override(side) != no_color)
        color.a = 0.78f;
    else if (side == Side::Light)
        color.a = 0.35f;
    else
        color.a = state.gray() ? 0.35f : 0.50f;
    if (state.acrylic())
        color.a += (1 - color.a) * 0.2f;
    return color;
}

Color paper_background_color()
{
    ThemeState const& state = theme_state();
    Side const side = current_side();
    if (!state.material())
        return side_override(state.surface_override(side), current_palette().surface);
    Color fallback { 1, 1, 1, 1 };
    if (side == Side::Dark)
        fallback = unpack(state.gray() ? 0x3A3A3A : 0x1E1F22);
    Color color = side_override(state.paper_override(side), fallback);
    color.a = side == Side::Light ? 0.70f : 0.45f;
    if (state.acrylic())
        color.a += (1 - color.a) * 0.42f;
    return color;
}

Color syntax_color(int kind)
{
    Palette const& palette = current_palette();
    switch (kind) {
    case 1:
        return oklch_to_srgb(palette.syntax_lightness, palette.syntax_chroma, 145);
    case 2:
        return oklch_to_srgb(palette.syntax_lightness, palette.syntax_chroma, 60);
    case 3:
        return oklch_to_srgb(palette.syntax_lightness, palette.syntax_chroma, 300);
    default:
        return muted_text_color();
    }
}

std::array<Color, 5> theme_preview_colors(bool dark, bool gray)
{
    ThemeState const& state = theme_state();
    Palette const& palette = !dark ? light_palette() : gray ? dark_gray_palette() : dark_palette();
    Side const side = dark ? Side::Dark : Side::Light;
    // The dark side's tinted cells were worked out for the active dark palette only.
    bool const overrides_apply = !dark || gray == state.gray();
    auto tinted = [&](PackedColor packed, Color fallback) {
        return overrides_apply ? side_override(packed, fallback) : fallback;
    };
    Color const surface = tinted(state.surface_override(side), palette.surface);
    Color const background
        = state.paper_tint() ? palette.surface : tinted(state.background_override(side), palette.background);
    return {
        background,
        surface,
        with_alpha(palette.text, palette.secondary_text),
        with_alpha(palette.text, palette.faint_text),
        side_override(state.accent_override(side), palette.accent),
    };
}

Color lightness_shift(Color color, float d)
{
    Oklch const oklch = srgb_to_oklch(color);
    float const l = std::clamp(current_side() == Side::Light ? oklch.l + d : oklch.l - d, 0.0f, 1.0f);
    return oklch_to_srgb_in_gamut(l, oklch.c, oklch.h);
}

std::string progress_ring_icon(float fraction)
{
    float const clamped = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
    int const n = std::clamp(static_cast<int>(std::lround(clamped * 48.0f)), 1, 48);
    return "ring/arc-" + std::to_string(n) + ".svg";
}

} // namespace vumo::ui
