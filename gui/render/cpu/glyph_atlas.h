#pragma once

// The CPU renderer's glyph masks, each rasterised once by the text system and kept by face, glyph,
// size and quarter-pixel pen offset. Masks stay put while they are in the atlas (pointers to them
// hold), so a frame can use many at once; when the atlas outgrows its budget it is emptied
// between frames and refills from the glyphs then drawn.

#include "gui/render/glyph_source.h"

#include <cstddef>
#include <unordered_map>

namespace vumo::gui {

class GlyphAtlas {
public:
    explicit GlyphAtlas(size_t max_bytes = size_t(16) << 20)
        : m_max_bytes(max_bytes)
    {
    }

    // The mask, rasterised on first use; nullptr when the rasteriser failed (logged once per
    // glyph: the glyph is then drawn as nothing).
    GlyphBitmap const* get(GlyphRasterizer& rasterizer, GlyphKey const& key);
    // Empties the atlas when it holds more than its budget. Call between frames.
    void trim();
    void clear();

    size_t size() const { return m_glyphs.size(); }
    size_t bytes() const { return m_bytes; }

private:
    struct Hash {
        size_t operator()(GlyphKey const& key) const;
    };
    struct Entry {
        GlyphBitmap bitmap;
        bool failed = false;
    };
    size_t m_max_bytes;
    size_t m_bytes = 0;
    std::unordered_map<GlyphKey, Entry, Hash> m_glyphs;
};

} // namespace vumo::gui
