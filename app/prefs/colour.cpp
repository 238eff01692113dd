#include "app/prefs/colour.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vumo::app {

namespace {

double to_linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double to_gamma(double c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055; }

struct Lab {
    double l, a, b;
};

Lab srgb_to_oklab(Srgb colour)
{
    double const r = to_linear(colour.r), g = to_linear(colour.g), b = to_linear(colour.b);
    double const l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    double const m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    double const s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {
        0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
        1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
        0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s,
    };
}

Srgb oklab_to_srgb(Lab lab)
{
    double const l = std::pow(lab.l + 0.3963377774 * lab.a + 0.2158037573 * lab.b, 3);
    double const m = std::pow(lab.l - 0.1055613458 * lab.a - 0.0638541728 * lab.b, 3);
    double const s = std::pow(lab.l - 0.0894841775 * lab.a - 1.2914855480 * lab.b, 3);
    return {
        to_gamma(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
        to_gamma(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
        to_gamma(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s),
    };
}

Srgb oklch_to_srgb_unmapped(Oklch colour)
{
    double const radians = colour.h * std::numbers::pi / 180.0;
    return oklab_to_srgb({ colour.l, colour.c * std::cos(radians), colour.c * std::sin(radians) });
}

bool outside_srgb(Srgb colour)
{
    constexpr double slack = 0.0005;
    for (double channel : { colour.r, colour.g, colour.b }) {
        if (channel < -slack || channel > 1 + slack || std::isnan(channel))
            return true;
    }
    return false;
}

Srgb clamped(Srgb colour)
{
    return { std::clamp(colour.r, 0.0, 1.0), std::clamp(colour.g, 0.0, 1.0), std::clamp(colour.b, 0.0, 1.0) };
}

Srgb with_lightness(Oklch colour, double lightness)
{
    colour.l = std::clamp(lightness, 0.0, 1.0);
    return clamped(oklch_to_srgb(colour));
}

constexpr PaletteEntry hex_entry(uint32_t hex, float alpha = 1)
{
    return { float((hex >> 16) & 0xFF) / 255.0f, float((hex >> 8) & 0xFF) / 255.0f, float(hex & 0xFF) / 255.0f, alpha };
}

// Entries 6 to 9, 11 and 13 (borders, hover and selection fills, secondary surfaces) are the
// components' own; the roles fixed here are listed in the header.
constexpr Palette light_palette {
    hex_entry(0xf3f3f3),
    hex_entry(0xfbfbfb),
    hex_entry(0xffffff),
    hex_entry(0x1b1b1b),
    hex_entry(0xc2410c),
    hex_entry(0xc4314b),
    hex_entry(0xe5e5e5),
    hex_entry(0x000000, 0.06f),
    hex_entry(0x000000, 0.09f),
    hex_entry(0xc2410c, 0.16f),
    hex_entry(0xffffff),
    hex_entry(0x6b6b6b),
    PaletteEntry { 0.0f, 0.78f, 0.0f, 0.0f },
    hex_entry(0x000000, 0.14f),
    PaletteEntry { 0.08f, 0.0f, 0.0f, 0.0f },
};
constexpr Palette dark_black_palette {
    hex_entry(0x101012),
    hex_entry(0x18191b),
    hex_entry(0x222326),
    hex_entry(0xcdd0d5),
    hex_entry(0xfb923c),
    hex_entry(0xf07a8c),
    hex_entry(0x2c2d31),
    hex_entry(0xffffff, 0.05f),
    hex_entry(0xffffff, 0.08f),
    hex_entry(0xfb923c, 0.18f),
    hex_entry(0x1a0f0a),
    hex_entry(0x9a9da3),
    PaletteEntry { 0.0f, 0.77f, 0.0f, 0.0f },
    hex_entry(0xffffff, 0.12f),
    PaletteEntry { 0.07f, 0.0f, 0.0f, 0.0f },
};
constexpr Palette dark_gray_palette {
    hex_entry(0x1c1c1c),
    hex_entry(0x272727),
    hex_entry(0x353535),
    hex_entry(0xf3f3f3),
    hex_entry(0xfb923c),
    hex_entry(0xf07a8c),
    hex_entry(0x3a3a3a),
    hex_entry(0xffffff, 0.06f),
    hex_entry(0xffffff, 0.09f),
    hex_entry(0xfb923c, 0.18f),
    hex_entry(0x1a0f0a),
    hex_entry(0xa8a8a8),
    PaletteEntry { 0.0f, 0.70f, 0.0f, 0.0f },
    hex_entry(0xffffff, 0.14f),
    PaletteEntry { 0.07f, 0.0f, 0.0f, 0.0f },
};

} // namespace

Srgb rgb_from_hex(uint32_t hex)
{
    return { double((hex >> 16) & 0xFF) / 255.0, double((hex >> 8) & 0xFF) / 255.0, double(hex & 0xFF) / 255.0 };
}

uint32_t hex_from_rgb(Srgb colour)
{
    auto byte
        = [](double channel) { return static_cast<uint32_t>(std::lround(std::clamp(channel, 0.0, 1.0) * 255.0)); };
    return (byte(colour.r) << 16) | (byte(colour.g) << 8) | byte(colour.b);
}

Oklch srgb_to_oklch(Srgb colour)
{
    auto const lab = srgb_to_oklab(colour);
    double hue = std::atan2(lab.b, lab.a) * 180.0 / std::numbers::pi;
    if (hue < 0)
        hue += 360.0;
    return { lab.l, std::hypot(lab.a, lab.b), hue };
}

Srgb oklch_to_srgb(Oklch colour)
{
    auto rgb = oklch_to_srgb_unmapped(colour);
    for (int i = 0; i < 40 && outside_srgb(rgb); ++i) {
        colour.c *= 0.92;
        rgb = oklch_to_srgb_unmapped(colour);
    }
    return rgb;
}

double relative_luminance(Srgb colour)
{
    return 0.2126 * to_linear(colour.r) + 0.7152 * to_linear(colour.g) + 0.0722 * to_linear(colour.b);
}

double contrast_ratio(Srgb a, Srgb b)
{
    double const la = relative_luminance(a), lb = relative_luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Palette const& palette_of(PaletteKind kind)
{
    switch (kind) {
    case PaletteKind::Light:
        return light_palette;
    case PaletteKind::DarkBlack:
        return dark_black_palette;
    case PaletteKind::DarkGray:
        return dark_gray_palette;
    }
    return light_palette;
}

Srgb palette_rgb(Palette const& palette, size_t entry)
{
    return { palette[entry][0], palette[entry][1], palette[entry][2] };
}

ReadableAccent readable_accent(Srgb colour, Palette const& palette)
{
    constexpr double needed = 4.5;
    constexpr double step = 0.01;
    auto const background = palette_rgb(palette, 0);
    auto const lch = srgb_to_oklch(colour);
    auto const dark_text = clamped(oklch_to_srgb({ 0.17, 0.02, lch.h }));
    auto text_for = [&](Srgb accent) {
        return contrast_ratio(Srgb { 1, 1, 1 }, accent) >= contrast_ratio(dark_text, accent) ? Srgb { 1, 1, 1 }
                                                                                             : dark_text;
    };
    auto readable = [&](Srgb accent) {
        return contrast_ratio(accent, background) >= needed && contrast_ratio(text_for(accent), accent) >= needed;
    };
    // Away from the background: darker on a light palette, lighter on a dark one.
    double const direction = relative_luminance(background) > 0.18 ? -1.0 : 1.0;
    Srgb accent = clamped(colour);
    for (int i = 1; i <= 100 && !readable(accent); ++i) {
        double const lightness = lch.l + direction * step * i;
        if (lightness < 0 || lightness > 1)
            break;
        accent = with_lightness(lch, lightness);
    }
    return { accent, text_for(accent) };
}

float accent_adjustment(Srgb colour, Palette const& palette)
{
    constexpr double wanted = 1.25;
    auto const lch = srgb_to_oklch(colour);
    double const direction = relative_luminance(palette_rgb(palette, 0)) > 0.18 ? -1.0 : 1.0;
    auto contrast_at
        = [&](double move) { return contrast_ratio(colour, with_lightness(lch, lch.l + direction * move)); };
    double low = 0;
    double high = std::max(2.0 * palette_accent_adjustment(palette), 0.02);
    double move = palette_accent_adjustment(palette);
    for (int i = 0; i < 16; ++i) {
        if (contrast_at(move) < wanted)
            low = move;
        else
            high = move;
        move = (low + high) / 2;
    }
    return static_cast<float>(move);
}

uint32_t tinted_colour(Srgb tint, Srgb base, double cap)
{
    auto const t = srgb_to_oklch(tint);
    auto const b = srgb_to_oklch(base);
    return hex_from_rgb(oklch_to_srgb({ b.l, std::min(t.c, cap), t.h }));
}

} // namespace vumo::app
