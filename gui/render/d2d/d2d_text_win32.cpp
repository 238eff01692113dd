// Glyph runs: drawn with DrawGlyphRun, or, with the text bitmap cache on, rasterised once per
// line, colour and pen position into a bitmap that later frames copy. Under Wine a glyph run
// costs several milliseconds while a bitmap copy costs a fraction of one.

#include "gui/render/cpu/pixel_buffer.h"
#include "gui/render/d2d/d2d_renderer.h"
#include "gui/text/dwrite_text_system.h"
#include "platform/log.h"

// Logged errors are formatted through fmt/format.h's string formatter.
#include <fmt/format.h>

#include <d2d1helper.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace vumo::gui {

namespace {

constexpr char const* g_log = "vumo_gui::d2d";
// The pen's position across a pixel is kept to a quarter pixel in cached lines.
constexpr int g_subpixel_steps = 4;

// The glyphs of a run placed by offsets from the run's first glyph, advances zero: each glyph at
// its own pen, left to right, whatever order the text system lists them in (right-to-left runs
// keep logical order). DirectWrite's vertical offset points up.
struct GlyphArrays {
    std::vector<UINT16> indices;
    std::vector<FLOAT> advances;
    std::vector<DWRITE_GLYPH_OFFSET> offsets;
};

GlyphArrays glyph_arrays(ShapedRun const& run, float scale)
{
    GlyphArrays arrays;
    size_t const n = run.glyphs.size();
    arrays.indices.resize(n);
    arrays.advances.assign(n, 0);
    arrays.offsets.resize(n);
    float const first = run.glyphs.front().x;
    for (size_t i = 0; i < n; ++i) {
        arrays.indices[i] = static_cast<UINT16>(run.glyphs[i].glyph);
        auto const& g = run.glyphs[i];
        arrays.offsets[i] = { (g.x - first + g.offset_x) * scale, -g.offset_y * scale };
    }
    return arrays;
}

} // namespace

FontFaceLookup font_faces_of(DWriteTextSystem const& text_system)
{
    return [&text_system](FontId id) {
        IDWriteFontFace* face = text_system.face(id);
        if (face)
            face->AddRef();
        return ComPtr<IDWriteFontFace>::adopt(face);
    };
}

size_t D2dRenderer::TextKeyHash::operator()(TextKey const& key) const
{
    size_t h = std::hash<void const*> {}(key.line);
    auto mix = [&](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(key.run);
    mix(key.color);
    mix(std::hash<float> {}(key.scale));
    mix(key.subpixel_x);
    return h;
}

void D2dRenderer::draw_glyph_run(GlyphRun const& run)
{
    if (!run.line || run.run >= run.line->runs.size() || run.glyphs().glyphs.empty() || run.color.a <= 0)
        return;
    if (m_text_cache_enabled) {
        draw_glyph_run_cached(run);
        return;
    }
    float const x = run.origin.x + run.glyphs().glyphs.front().x;
    draw_glyph_run_direct(run, *m_rt, D2D1::Point2F(x, run.origin.y), run.font_size());
}

// Draws with the shared brush in the run's colour, at `pen` in the target's units; `em_size` in
// the same units.
void D2dRenderer::draw_glyph_run_direct(
    GlyphRun const& run, ID2D1RenderTarget& target, D2D1_POINT_2F pen, float em_size)
{
    if (!m_options.fonts)
        return;
    auto face = m_options.fonts(run.glyphs().font);
    if (!face)
        return;
    float const units_per_logical = em_size / run.font_size();
    auto const arrays = glyph_arrays(run.glyphs(), units_per_logical);
    DWRITE_GLYPH_RUN glyphs {};
    glyphs.fontFace = face.get();
    glyphs.fontEmSize = em_size;
    glyphs.glyphCount = static_cast<UINT32>(arrays.indices.size());
    glyphs.glyphIndices = arrays.indices.data();
    glyphs.glyphAdvances = arrays.advances.data();
    glyphs.glyphOffsets = arrays.offsets.data();
    ComPtr<ID2D1SolidColorBrush> own;
    ID2D1SolidColorBrush* solid = nullptr;
    if (&target == m_rt) {
        solid = brush(run.color);
    } else if (SUCCEEDED(target.CreateSolidColorBrush(
                   D2D1::ColorF(run.color.r, run.color.g, run.color.b, run.color.a), own.put()))) {
        solid = own.get();
    }
    if (!solid)
        return;
    target.DrawGlyphRun(pen, &glyphs, solid, DWRITE_MEASURING_MODE_NATURAL);
}

void D2dRenderer::draw_glyph_run_cached(GlyphRun const& run)
{
    auto const& glyphs = run.glyphs().glyphs;
    float const pen_x = (run.origin.x + glyphs.front().x) * m_scale;
    float whole = std::floor(pen_x);
    int step = static_cast<int>(std::lround((pen_x - whole) * g_subpixel_steps));
    if (step == g_subpixel_steps) {
        step = 0;
        whole += 1;
    }
    float const pen_y = std::round(run.origin.y * m_scale);
    TextKey const key { run.line.get(), run.run, Premul::from_rgba(run.color).value, m_scale,
        static_cast<uint8_t>(step) };

    auto it = m_text_lines.find(key);
    if (it != m_text_lines.end() && it->second.line.lock() != run.line) {
        // Another line at a freed line's address.
        m_text_lines.erase(it);
        it = m_text_lines.end();
    }
    if (it == m_text_lines.end()) {
        // Room for the glyphs' ink past the line's advance and metrics: overhangs of italics,
        // accents above the ascent, anti-aliased edges.
        float const em = run.font_size() * m_scale;
        int32_t const pad = static_cast<int32_t>(std::ceil(em * 0.3f)) + 2;
        float const first = glyphs.front().x;
        float right = 0;
        for (auto const& g : glyphs)
            right = std::max(right, (g.x - first + g.advance) * m_scale);
        int32_t const ascent = static_cast<int32_t>(std::ceil(run.line->ascent * m_scale)) + pad;
        int32_t const descent = static_cast<int32_t>(std::ceil(run.line->descent * m_scale)) + pad;
        uint32_t const width = static_cast<uint32_t>(std::ceil(right)) + 2 * pad;
        uint32_t const height = static_cast<uint32_t>(ascent + descent);

        ComPtr<ID2D1BitmapRenderTarget> scratch;
        HRESULT hr = m_rt->CreateCompatibleRenderTarget(D2D1::SizeF(float(width), float(height)),
            D2D1::SizeU(width, height), D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
            D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE, scratch.put());
        if (FAILED(hr)) {
            VUMO_LOG_WARN(g_log, "d2d: {}", Error::from_hresult(hr, "CreateCompatibleRenderTarget"));
            return;
        }
        scratch->BeginDraw();
        scratch->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
        scratch->Clear(D2D1::ColorF(0, 0, 0, 0));
        draw_glyph_run_direct(
            run, *scratch, D2D1::Point2F(float(pad) + float(step) / g_subpixel_steps, float(ascent)), em);
        hr = scratch->EndDraw();
        CachedText cached;
        if (SUCCEEDED(hr))
            hr = scratch->GetBitmap(cached.bitmap.put());
        if (FAILED(hr)) {
            VUMO_LOG_WARN(g_log, "d2d: cached line: {}", Error::from_hresult(hr, "ID2D1BitmapRenderTarget"));
            return;
        }
        cached.line = run.line;
        cached.left = -pad;
        cached.top = -ascent;
        it = m_text_lines.emplace(key, std::move(cached)).first;
    }
    it->second.last_frame = m_frame;
    auto const size = it->second.bitmap->GetPixelSize();
    float const left = whole + float(it->second.left);
    float const top = pen_y + float(it->second.top);
    // One bitmap pixel on one device pixel: copied, not resampled.
    m_rt->SetTransform(D2D1::Matrix3x2F::Identity());
    m_rt->DrawBitmap(it->second.bitmap.get(),
        D2D1::RectF(left, top, left + float(size.width), top + float(size.height)), 1,
        D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
    m_rt->SetTransform(D2D1::Matrix3x2F::Scale(m_scale, m_scale));
}

} // namespace vumo::gui
