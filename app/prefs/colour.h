#pragma once

// Colour arithmetic of the appearance settings: sRGB and OKLCH, WCAG contrast, the accent made
// readable on a palette, and colours tinted with a hue. Pure functions, any thread.

#include <array>
#include <cstdint>

namespace vumo::app {

// sRGB with gamma-encoded channels in 0..1.
struct Srgb {
    double r = 0;
    double g = 0;
    double b = 0;
    friend bool operator==(Srgb, Srgb) = default;
};

struct Oklch {
    double l = 0; // lightness, 0..1
    double c = 0; // chroma
    double h = 0; // hue in degrees, 0..360
};

// 0xRRGGBB; only the low 24 bits count.
Srgb rgb_from_hex(uint32_t hex);
// Each channel clamped to 0..1, scaled by 255 and rounded to the nearest integer.
uint32_t hex_from_rgb(Srgb colour);

Oklch srgb_to_oklch(Srgb colour);
// Back to sRGB. A colour outside sRGB by more than 0.0005 on a channel has its chroma multiplied by
// 0.92 and is tried again, at most 40 times; the channels are not clamped here.
Srgb oklch_to_srgb(Oklch colour);

// WCAG relative luminance and contrast ratio (1 to 21).
double relative_luminance(Srgb colour);
double contrast_ratio(Srgb a, Srgb b);

// The fifteen colours of a palette (red, green, blue, alpha in 0..1). Entries with a fixed role:
// 0 window background, 1 surface, 2 raised surface, 3 text, 4 built-in accent, 5 danger, 10 text on
// accent; the second float of entry 12 is the opacity of secondary text, the first float of entry
// 14 the palette's own accent adjustment.
using PaletteEntry = std::array<float, 4>;
using Palette = std::array<PaletteEntry, 15>;

enum class PaletteKind : uint8_t {
    Light,
    DarkBlack,
    DarkGray,
};
Palette const& palette_of(PaletteKind kind);
Srgb palette_rgb(Palette const& palette, size_t entry);
inline float secondary_text_opacity(Palette const& palette) { return palette[12][1]; }
inline float palette_accent_adjustment(Palette const& palette) { return palette[14][0]; }

// A variant of the accent readable on the palette: contrast of at least 4.5 to 1 for text on the
// accent and for the accent on the palette's background, reached by moving the OKLCH lightness in
// small steps away from the background. The text colour is white when white contrasts with the
// accent at least as well as the dark tone OKLCH(0.17, 0.02, the accent's hue), else that tone.
struct ReadableAccent {
    Srgb accent;
    Srgb text;
};
ReadableAccent readable_accent(Srgb colour, Palette const& palette);

// How far a hovered or pressed accent moves in OKLCH lightness from the accent: found by a
// 16-step bisection, starting from the palette's own value, for the move that gives the accent and
// its moved form a contrast of 1.25 to 1.
float accent_adjustment(Srgb colour, Palette const& palette);

// `base` with its lightness kept and the hue of `tint`, its chroma capped at `cap`, mapped into
// sRGB, as 0xRRGGBB.
uint32_t tinted_colour(Srgb tint, Srgb base, double cap);

} // namespace vumo::app
