#pragma once

// Colour arithmetic of the palettes, the theme resolution and the accent picker: WCAG contrast,
// OKLCH and the accent made readable on a palette. Pure functions in 32-bit floats, any thread.

#include "ui/theme/theme.h"

namespace vumo::ui {

struct Oklch {
    float l = 0; // lightness, 0..1
    float c = 0; // chroma
    float h = 0; // hue in degrees, 0..360
};

// WCAG 2 relative luminance of the colour's RGB.
float relative_luminance(Color color);
// Contrast of `a`, first laid over `b` by its alpha, against `b`: 1 to 21.
float contrast_ratio(Color a, Color b);
// `from` moved towards `to` by `amount`, opaque.
Color mix(Color from, Color to, float amount);

Oklch srgb_to_oklch(Color color);
// Each channel clamped to 0..1; opaque.
Color oklch_to_srgb(float l, float c, float h);
// The chroma first brought into sRGB (multiplied by 0.92 up to 40 times).
Color oklch_to_srgb_in_gamut(float l, float c, float h);

struct ReadableAccent {
    Color accent;
    Color on_accent;
};
// The accent, or the nearest lightness of its hue that reaches contrast 4.5 against the palette's
// surface and background, and the colour to draw on it (white, or a dark tone of its hue).
ReadableAccent readable_accent(Color accent, Palette const& palette);
// `base` with its lightness kept and the hue of `tint`, its chroma capped at `cap`, brought into
// sRGB (opaque): the colours a tint lays over the window's surfaces.
Color tinted(Color tint, Color base, float cap);

// The opacity at which `accent` over the palette's surface stands out as much as the palette's own
// accent at its accent fill opacity.
float matching_accent_fill(Color accent, Palette const& palette);

} // namespace vumo::ui
