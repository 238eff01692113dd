#pragma once

// Glyph masks for the CPU renderer from DirectWrite's glyph-run analysis, which needs no display.
// Masks are grayscale coverage; where only the ClearType texture is offered, its three subpixel
// values are averaged.

#include "gui/forward.h"
#include "gui/render/glyph_source.h"

#include <memory>

struct DWRITE_GLYPH_RUN;

namespace vumo::gui {

class DWriteGlyphRasterizer final : public GlyphRasterizer {
public:
    // Faces come from the text system, which must outlive the rasterizer.
    explicit DWriteGlyphRasterizer(DWriteTextSystem& text_system);
    ~DWriteGlyphRasterizer() override;

    Result<GlyphBitmap> rasterize(GlyphKey const& key) override;

private:
    struct Impl;
    Result<GlyphBitmap> rasterize_at(DWRITE_GLYPH_RUN const& run, float origin_x);
    DWriteTextSystem& m_text_system;
    std::unique_ptr<Impl> m_impl;
};

} // namespace vumo::gui
