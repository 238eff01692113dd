#pragma once

// Where the CPU renderer gets glyph pictures: the text system rasterises one glyph of one face at
// one size into an 8-bit coverage mask, and the renderer keeps the masks in its atlas. On Windows
// the masks come from DirectWrite's glyph-run analysis, which needs no display.

#include "gui/text/text_system.h"
#include "platform/error.h"

#include <cstdint>
#include <vector>

namespace vumo::gui {

// Glyph pens are placed to a quarter of a device pixel across and a whole pixel down.
inline constexpr uint32_t glyph_subpixel_steps = 4;

struct GlyphKey {
    FontId font;
    uint32_t glyph = 0;
    float size = 0; // em size in device pixels
    uint8_t subpixel_x = 0; // the pen's offset right of its whole pixel, in 1/glyph_subpixel_steps

    friend bool operator==(GlyphKey const&, GlyphKey const&) = default;
};

struct GlyphBitmap {
    // From the pen (on the baseline, at its whole pixel) to the mask's top-left corner, in device
    // pixels, y down: a glyph standing on the baseline has a negative top.
    int32_t left = 0;
    int32_t top = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> coverage; // width × height, rows top to bottom, 0 to 255

    bool is_empty() const { return width == 0 || height == 0; }
};

class GlyphRasterizer {
public:
    virtual ~GlyphRasterizer() = default;
    // An empty bitmap for a glyph that draws nothing (a space).
    virtual Result<GlyphBitmap> rasterize(GlyphKey const& key) = 0;
};

} // namespace vumo::gui
