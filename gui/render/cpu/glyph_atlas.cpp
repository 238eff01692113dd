#include "gui/render/cpu/glyph_atlas.h"

#include "platform/log.h"

#include <fmt/format.h>

#include <bit>
#include <functional>

namespace vumo::gui {

size_t GlyphAtlas::Hash::operator()(GlyphKey const& key) const
{
    uint64_t h = key.font.value;
    h = h * 0x9E3779B97F4A7C15ULL ^ key.glyph;
    h = h * 0x9E3779B97F4A7C15ULL ^ std::bit_cast<uint32_t>(key.size);
    h = h * 0x9E3779B97F4A7C15ULL ^ key.subpixel_x;
    return std::hash<uint64_t> {}(h);
}

GlyphBitmap const* GlyphAtlas::get(GlyphRasterizer& rasterizer, GlyphKey const& key)
{
    auto [it, added] = m_glyphs.try_emplace(key);
    if (added) {
        auto bitmap = rasterizer.rasterize(key);
        if (bitmap && bitmap->coverage.size() == size_t(bitmap->width) * size_t(bitmap->height)) {
            m_bytes += bitmap->coverage.size() + sizeof(Entry);
            it->second.bitmap = std::move(*bitmap);
        } else {
            it->second.failed = true;
            if (bitmap)
                VUMO_LOG_WARN("gui.render", "glyph {} of font {}: mask of {} bytes for {}x{}", key.glyph,
                    key.font.value, bitmap->coverage.size(), bitmap->width, bitmap->height);
            else
                VUMO_LOG_WARN(
                    "gui.render", "glyph {} of font {} not rasterised: {}", key.glyph, key.font.value, bitmap.error());
        }
    }
    return it->second.failed ? nullptr : &it->second.bitmap;
}

void GlyphAtlas::trim()
{
    if (m_bytes > m_max_bytes)
        clear();
}

void GlyphAtlas::clear()
{
    m_glyphs.clear();
    m_bytes = 0;
}

} // namespace vumo::gui
