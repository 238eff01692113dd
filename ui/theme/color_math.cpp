#include "ui/theme/color_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vumo::ui {

namespace {

float wcag_linear(float x) { return x <= 0.03928f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f); }
float srgb_decode(float x) { return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f); }
float srgb_encode(float x) { return x <= 0.0031308f ? x * 12.92f : 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f; }

struct Linear {
    float r, g, b;
};

Linear oklch_to_linear(float lightness, float chroma, float hue)
{
    float const radians = hue * std::numbers::pi_v<float> / 180.0f;
    float const a = chroma * std::cos(radians);
    float const b = chroma * std::sin(radians);
    float const l = std::pow(lightness + 0.3963377774f * a + 0.2158037573f * b, 3.0f);
    float const m = std::pow(lightness - 0.1055613458f * a - 0.0638541728f * b, 3.0f);
    float const s = std::pow(lightness - 0.0894841775f * a - 1.2914855480f * b, 3.0f);
    return {
        4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s,
        -1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s,
        -0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s,
    };
}

bool within_gamut(Linear c)
{
    constexpr float low = -0.0005f, high = 1.0005f;
    return c.r >= low && c.r <= high && c.g >= low && c.g <= high && c.b >= low && c.b <= high;
}

bool readable(Color candidate, Palette const& palette)
{
    return contrast_ratio(candidate, palette.surface) >= 4.5f && contrast_ratio(candidate, palette.background) >= 4.5f;
}

} // namespace

float relative_luminance(Color color)
{
    return 0.2126f * wcag_linear(color.r) + 0.7152f * wcag_linear(color.g) + 0.0722f * wcag_linear(color.b);
}

float contrast_ratio(Color a, Color b)
{
    Color const over { b.r + (a.r - b.r) * a.a, b.g + (a.g - b.g) * a.a, b.b + (a.b - b.b) * a.a, 1 };
    float const la = relative_luminance(over);
    float const lb = relative_luminance(b);
    float high = std::max(la, lb);
    float low = std::min(la, lb);
    if (std::isnan(la))
        high = low = lb;
    else if (std::isnan(lb))
        high = low = la;
    return (high + 0.05f) / (low + 0.05f);
}

Color mix(Color from, Color to, float amount)
{
    return { from.r + (to.r - from.r) * amount, from.g + (to.g - from.g) * amount, from.b + (to.b - from.b) * amount,
        1 };
}

Oklch srgb_to_oklch(Color color)
{
    float const r = srgb_decode(color.r), g = srgb_decode(color.g), b = srgb_decode(color.b);
    float const l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
    float const m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
    float const s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
    float const lightness = 0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s;
    float const lab_a = 1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s;
    float const lab_b = 0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s;
    float hue = std::fmod(std::atan2(lab_b, lab_a) * 180.0f / std::numbers::pi_v<float>, 360.0f);
    if (hue < 0)
        hue += 360.0f;
    return { lightness, std::hypot(lab_a, lab_b), hue };
}

Color oklch_to_srgb(float l, float c, float h)
{
    Linear const linear = oklch_to_linear(l, c, h);
    return { srgb_encode(std::clamp(linear.r, 0.0f, 1.0f)), srgb_encode(std::clamp(linear.g, 0.0f, 1.0f)),
        srgb_encode(std::clamp(linear.b, 0.0f, 1.0f)), 1 };
}

Color oklch_to_srgb_in_gamut(float l, float c, float h)
{
    for (int attempt = 0; attempt < 40; ++attempt) {
        if (within_gamut(oklch_to_linear(l, c, h)))
            break;
        c *= 0.92f;
    }
    return oklch_to_srgb(l, c, h);
}

ReadableAccent readable_accent(Color accent, Palette const& palette)
{
    accent.a = 1;
    Oklch const start = srgb_to_oklch(accent);
    float const surface_luminance = relative_luminance(palette.surface);
    bool const dark_palette = surface_luminance < 0.2f;

    Color result = accent;
    std::optional<float> search_from;
    if (start.l > 0.75f && dark_palette)
        search_from = 0.75f;
    else if (!readable(accent, palette))
        search_from = std::clamp(start.l, 0.06f, 0.97f);

    if (search_from) {
        float const step = dark_palette ? 0.005f : -0.005f;
        float lightness = *search_from;
        for (;;) {
            result = oklch_to_srgb_in_gamut(lightness, start.c, start.h);
            if (readable(result, palette))
                break;
            if (lightness < 0.05f || lightness > 0.98f)
                break;
            lightness += step;
        }
    }

    Color const dark_tone = oklch_to_srgb_in_gamut(0.17f, 0.02f, start.h);
    Color const white { 1, 1, 1, 1 };
    Color const on_accent = contrast_ratio(white, result) >= contrast_ratio(dark_tone, result) ? white : dark_tone;
    return { result, on_accent };
}

Color tinted(Color tint, Color base, float cap)
{
    Oklch const t = srgb_to_oklch(tint);
    Oklch const b = srgb_to_oklch(base);
    return oklch_to_srgb_in_gamut(b.l, std::min(t.c, cap), t.h);
}

float matching_accent_fill(Color accent, Palette const& palette)
{
    float const own = palette.accent_fill;
    float const target = contrast_ratio(mix(palette.surface, palette.accent, own), palette.surface);
    float low = 0.5f * own;
    float high = 2.0f * own;
    for (int step = 0; step < 16; ++step) {
        float const mid = (low + high) * 0.5f;
        if (contrast_ratio(mix(palette.surface, accent, mid), palette.surface) < target)
            low = mid;
        else
            high = mid;
    }
    return high;
}

} // namespace vumo::ui
