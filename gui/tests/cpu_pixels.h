#pragma once

// Drawing a scene on the CPU renderer and reading its pixels in tests.

#include "gui/render/cpu/cpu_renderer.h"

#include <fmt/format.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace vumo::gui {

// A pixel as straight bytes, for comparing and printing.
struct Bgra {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    static Bgra of(uint32_t v) { return { uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), uint8_t(v >> 24) }; }
    friend bool operator==(Bgra, Bgra) = default;
    friend void PrintTo(Bgra p, std::ostream* out) { *out << fmt::format("rgba({}, {}, {}, {})", p.r, p.g, p.b, p.a); }
};

inline Bgra opaque(uint32_t rgb) { return { uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255 }; }

inline Bgra pixel(PixelBuffer const& frame, int x, int y) { return Bgra::of(frame.at(x, y)); }

// Rows of the frame as characters: ' ' for the clear colour, '#' for `ink`, '+' for anything else.
// A failing test prints it, so the shape can be seen.
inline std::string sketch(PixelBuffer const& frame, uint32_t clear, uint32_t ink)
{
    std::string out;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            uint32_t const v = frame.at(x, y);
            out += v == clear ? ' ' : v == ink ? '#' : '+';
        }
        out += '\n';
    }
    return out;
}

// A scene of one primitive under a clip that holds everything.
template<class T> Scene scene_of(T primitive, Bounds clip = { { -1e6f, -1e6f }, { 2e6f, 2e6f } })
{
    Scene scene;
    scene.push(std::move(primitive), ContentMask { clip });
    return scene;
}

inline Rgba rgba_of(uint32_t rgb, float alpha = 1)
{
    return { float((rgb >> 16) & 0xFF) / 255, float((rgb >> 8) & 0xFF) / 255, float(rgb & 0xFF) / 255, alpha };
}

} // namespace vumo::gui
