#pragma once

// Colours. Views hand colours to the framework as hue, saturation, lightness and alpha; the scene
// carries them as straight (not premultiplied) RGBA for the renderers.

#include <cstdint>

namespace vumo::gui {

struct Rgba {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;

    // 0xRRGGBBAA
    static Rgba from_hex(uint32_t rgba);
    friend bool operator==(Rgba, Rgba) = default;
};

struct Hsla {
    float h = 0; // hue in turns, 0 to 1
    float s = 0;
    float l = 0;
    float a = 0;

    // lightness = (max + min) / 2; saturation = (max - min) / (2 × lightness) below lightness
    // 0.5, else (max - min) / (2 - 2 × lightness), 0 for greys; hue from the largest channel.
    static Hsla from_rgba(Rgba c);
    Rgba to_rgba() const;

    Hsla with_alpha(float alpha) const { return { h, s, l, alpha }; }
    // Multiplies the alpha: how opacity is applied to a colour.
    Hsla fade(float opacity) const { return { h, s, l, a * opacity }; }
    bool is_transparent() const { return a <= 0; }

    friend bool operator==(Hsla, Hsla) = default;
};

// 0xRRGGBB, opaque.
Hsla rgb(uint32_t rgb);
// 0xRRGGBBAA.
Hsla rgba(uint32_t rgba);
inline Hsla hsla(float h, float s, float l, float a) { return { h, s, l, a }; }
inline Hsla transparent_black() { return {}; }
inline Hsla black() { return { 0, 0, 0, 1 }; }
inline Hsla white() { return { 0, 0, 1, 1 }; }

} // namespace vumo::gui
