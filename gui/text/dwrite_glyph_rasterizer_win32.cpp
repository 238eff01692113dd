#include "gui/text/dwrite_glyph_rasterizer.h"
#include "gui/text/dwrite_text_system.h"
#include "platform/com_ptr.h"

#include <windows.h>

#include <dwrite_2.h>

#include <bit>
#include <optional>
#include <unordered_map>

namespace vumo::gui {

struct DWriteGlyphRasterizer::Impl {
    // Grayscale masks straight from DirectWrite, where the factory offers them.
    ComPtr<IDWriteFactory2> factory2;
    bool grayscale_failed = false;
    std::optional<bool> fractions_honoured;
    std::unordered_map<uint64_t, GlyphBitmap> whole_pixel_masks;
};

constexpr size_t max_whole_pixel_masks = 4096;

DWriteGlyphRasterizer::DWriteGlyphRasterizer(DWriteTextSystem& text_system)
    : m_text_system(text_system)
    , m_impl(std::make_unique<Impl>())
{
    if (auto* factory = text_system.factory())
        factory->QueryInterface(__uuidof(IDWriteFactory2), m_impl->factory2.put_void());
}

DWriteGlyphRasterizer::~DWriteGlyphRasterizer() = default;

Result<GlyphBitmap> DWriteGlyphRasterizer::rasterize(GlyphKey const& key)
{
    IDWriteFontFace* face = m_text_system.face(key.font);
    if (!face)
        return Error::from_kind(ErrorKind::InvalidInput, "glyph of an unknown font");
    if (!(key.size > 0))
        return GlyphBitmap {};

    UINT16 const index = static_cast<UINT16>(key.glyph);
    FLOAT const advance = 0;
    DWRITE_GLYPH_OFFSET const offset { 0, 0 };
    DWRITE_GLYPH_RUN run {};
    run.fontFace = face;
    run.fontEmSize = key.size;
    run.glyphCount = 1;
    run.glyphIndices = &index;
    run.glyphAdvances = &advance;
    run.glyphOffsets = &offset;
    float const fraction = static_cast<float>(key.subpixel_x) / static_cast<float>(glyph_subpixel_steps);

    // Some builds place glyphs on whole pixels whatever the origin's fraction. There, a pen half
    // a pixel or more to the right takes the next pixel, so that glyphs land where they belong to
    // the nearest pixel rather than always left of it.
    if (!m_impl->fractions_honoured && fraction > 0) {
        auto const whole = rasterize_at(run, 0);
        auto const shifted = rasterize_at(run, fraction);
        if (whole && shifted && !whole->is_empty())
            m_impl->fractions_honoured = whole->left != shifted->left || whole->coverage != shifted->coverage;
    }
    if (m_impl->fractions_honoured.value_or(true))
        return rasterize_at(run, fraction);

    // All offsets of a glyph share one mask: keep it for the other three.
    uint64_t const whole_key
        = (uint64_t(key.font.value) << 48) ^ (uint64_t(key.glyph) << 32) ^ std::bit_cast<uint32_t>(key.size);
    auto it = m_impl->whole_pixel_masks.find(whole_key);
    if (it == m_impl->whole_pixel_masks.end()) {
        auto mask = rasterize_at(run, 0);
        if (!mask)
            return mask;
        if (m_impl->whole_pixel_masks.size() >= max_whole_pixel_masks)
            m_impl->whole_pixel_masks.clear();
        it = m_impl->whole_pixel_masks.emplace(whole_key, std::move(*mask)).first;
    }
    GlyphBitmap bitmap = it->second;
    if (fraction >= 0.5f)
        bitmap.left += 1;
    return bitmap;
}

Result<GlyphBitmap> DWriteGlyphRasterizer::rasterize_at(DWRITE_GLYPH_RUN const& run, float origin_x)
{
    ComPtr<IDWriteGlyphRunAnalysis> analysis;
    DWRITE_TEXTURE_TYPE texture = DWRITE_TEXTURE_CLEARTYPE_3x1;
    HRESULT hr = E_FAIL;
    if (m_impl->factory2 && !m_impl->grayscale_failed) {
        hr = m_impl->factory2->CreateGlyphRunAnalysis(&run, nullptr, DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC,
            DWRITE_MEASURING_MODE_NATURAL, DWRITE_GRID_FIT_MODE_DEFAULT, DWRITE_TEXT_ANTIALIAS_MODE_GRAYSCALE, origin_x,
            0, analysis.put());
        if (SUCCEEDED(hr))
            texture = DWRITE_TEXTURE_ALIASED_1x1;
        else
            m_impl->grayscale_failed = true;
    }
    if (FAILED(hr)) {
        hr = m_text_system.factory()->CreateGlyphRunAnalysis(&run, 1.0f, nullptr,
            DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC, DWRITE_MEASURING_MODE_NATURAL, origin_x, 0, analysis.put());
        texture = DWRITE_TEXTURE_CLEARTYPE_3x1;
    }
    if (FAILED(hr))
        return Error::from_hresult(hr, "CreateGlyphRunAnalysis");

    RECT bounds {};
    hr = analysis->GetAlphaTextureBounds(texture, &bounds);
    if (FAILED(hr))
        return Error::from_hresult(hr, "GetAlphaTextureBounds");
    GlyphBitmap bitmap;
    if (bounds.right <= bounds.left || bounds.bottom <= bounds.top)
        return bitmap;
    bitmap.left = bounds.left;
    bitmap.top = bounds.top;
    bitmap.width = static_cast<uint32_t>(bounds.right - bounds.left);
    bitmap.height = static_cast<uint32_t>(bounds.bottom - bounds.top);
    size_t const pixels = size_t(bitmap.width) * bitmap.height;
    size_t const bytes_per_pixel = texture == DWRITE_TEXTURE_CLEARTYPE_3x1 ? 3 : 1;
    std::vector<uint8_t> data(pixels * bytes_per_pixel);
    hr = analysis->CreateAlphaTexture(texture, &bounds, data.data(), static_cast<UINT32>(data.size()));
    if (FAILED(hr))
        return Error::from_hresult(hr, "CreateAlphaTexture");
    if (bytes_per_pixel == 1) {
        bitmap.coverage = std::move(data);
    } else {
        bitmap.coverage.resize(pixels);
        for (size_t i = 0; i < pixels; ++i)
            bitmap.coverage[i] = static_cast<uint8_t>((data[3 * i] + data[3 * i + 1] + data[3 * i + 2] + 1) / 3);
    }
    return bitmap;
}

} // namespace vumo::gui
