#pragma once

// The CPU renderer's target: premultiplied BGRA pixels (a uint32_t 0xAARRGGBB each, so B, G, R,
// A in memory, as a 32-bit DIB wants them) and the source-over blends that draw into it. All
// blending is integer arithmetic with exact rounding, so a scene gives the same pixels on every
// machine.

#include "gui/element/color.h"
#include "gui/render/image.h"
#include "gui/render/rounded_rect.h"

#if defined(__SSE2__)
#    include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vumo::gui {

// x · y / 255 rounded to nearest, for x, y in 0..255.
inline uint32_t mul255(uint32_t x, uint32_t y)
{
    uint32_t const t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

// A premultiplied colour as a packed pixel.
struct Premul {
    uint32_t value = 0;

    static Premul from_rgba(Rgba c)
    {
        // NaN counts as 0 (a comparison with NaN is false).
        auto channel = [](float v) { return uint32_t(std::lround((v > 0 ? std::min(v, 1.0f) : 0.0f) * 255)); };
        uint32_t const a = channel(c.a);
        // Each colour channel premultiplied from its 8-bit value, so that an opaque colour keeps
        // its exact bytes.
        uint32_t const r = mul255(channel(c.r), a);
        uint32_t const g = mul255(channel(c.g), a);
        uint32_t const b = mul255(channel(c.b), a);
        return { (a << 24) | (r << 16) | (g << 8) | b };
    }

    uint32_t alpha() const { return value >> 24; }
    // This colour with its every channel scaled by coverage / 255.
    Premul scaled(uint32_t coverage) const
    {
        if (coverage >= 255)
            return *this;
        return { scale_channels(value, coverage) };
    }

    // Every channel of a packed pixel times `factor` / 255, rounded as mul255 rounds: two
    // channels at a time in 16-bit lanes, where x × y + 128 and the correction never overflow.
    static uint32_t scale_channels(uint32_t pixel, uint32_t factor)
    {
        uint32_t rb = (pixel & 0x00FF00FF) * factor + 0x00800080;
        uint32_t ag = ((pixel >> 8) & 0x00FF00FF) * factor + 0x00800080;
        rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
        ag = ((ag + ((ag >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
        return rb | (ag << 8);
    }
    friend bool operator==(Premul, Premul) = default;
};

// Source over: dst = src + dst × (1 - src alpha). A premultiplied source never carries a channel
// past 255, so the sums need no clamping.
inline uint32_t blend_over(uint32_t dst, uint32_t src)
{
    uint32_t const sa = src >> 24;
    if (sa == 255)
        return src;
    if (src == 0)
        return dst;
    return src + Premul::scale_channels(dst, 255 - sa);
}

// Coverage from 0 to 1 as 0 to 255.
inline uint32_t coverage8(float coverage)
{
    // NaN (from degenerate geometry) counts as nothing covered.
    return uint32_t(std::lround((coverage > 0 ? std::min(coverage, 1.0f) : 0.0f) * 255));
}

class PixelBuffer {
public:
    PixelBuffer() = default;
    PixelBuffer(int width, int height) { resize(width, height); }

    void resize(int width, int height)
    {
        m_width = std::max(0, width);
        m_height = std::max(0, height);
        m_pixels.assign(size_t(m_width) * size_t(m_height), 0);
    }
    void clear(uint32_t value) { std::fill(m_pixels.begin(), m_pixels.end(), value); }

    int width() const { return m_width; }
    int height() const { return m_height; }
    PixelRect rect() const { return { 0, 0, m_width, m_height }; }
    // Bytes from one row to the next.
    size_t stride() const { return size_t(m_width) * 4; }
    uint32_t* row(int y) { return m_pixels.data() + size_t(y) * size_t(m_width); }
    uint32_t const* row(int y) const { return m_pixels.data() + size_t(y) * size_t(m_width); }
    uint32_t at(int x, int y) const { return m_pixels[size_t(y) * size_t(m_width) + size_t(x)]; }
    uint32_t const* data() const { return m_pixels.data(); }

    // Blends `color` over pixels [x0, x1) of row y.
    void blend_span(int y, int x0, int x1, Premul color)
    {
        uint32_t* p = row(y);
        if (color.alpha() == 255) {
            std::fill(p + x0, p + x1, color.value);
            return;
        }
        if (color.value == 0)
            return;
        int x = x0;
#if defined(__SSE2__)
        // Four pixels at a time, with the same rounding as mul255: every channel widened to 16
        // bits, t = dst × inv + 128, (t + (t >> 8)) >> 8, then the source added.
        __m128i const zero = _mm_setzero_si128();
        __m128i const inv = _mm_set1_epi16(static_cast<short>(255 - color.alpha()));
        __m128i const half = _mm_set1_epi16(128);
        __m128i const src = _mm_set1_epi32(static_cast<int>(color.value));
        for (; x + 4 <= x1; x += 4) {
            __m128i const dst = _mm_loadu_si128(reinterpret_cast<__m128i const*>(p + x));
            __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dst, zero), inv), half);
            __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dst, zero), inv), half);
            lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
            hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
            __m128i const out = _mm_add_epi8(_mm_packus_epi16(lo, hi), src);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x), out);
        }
#endif
        for (; x < x1; ++x)
            p[x] = blend_over(p[x], color.value);
    }
    void blend_pixel(int x, int y, Premul color, uint32_t coverage)
    {
        if (coverage == 0)
            return;
        uint32_t& p = row(y)[x];
        p = blend_over(p, color.scaled(coverage).value);
    }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint32_t> m_pixels;
};

// A copy of the frame's pixels, for pictures saved by tests and for a window's capture.
inline RasterImage to_raster_image(PixelBuffer const& frame)
{
    RasterImage image;
    image.width = static_cast<uint32_t>(frame.width());
    image.height = static_cast<uint32_t>(frame.height());
    image.pixels.resize(image.stride() * image.height);
    if (!image.pixels.empty())
        std::memcpy(image.pixels.data(), frame.data(), image.pixels.size());
    return image;
}

} // namespace vumo::gui
