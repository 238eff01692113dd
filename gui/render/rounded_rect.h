#pragma once

// The anti-aliased coverage of a rounded rectangle in device pixels: how much of each pixel the
// shape covers, from 0 to 1. Straight edges give the exact covered area; in the corners the
// distance from the pixel's centre to the curve stands in for it (within a few percent of the
// area, and the same on every machine). Shared by the CPU rasteriser and the shadow masks.

#include "gui/layout/geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vumo::gui {

// A rectangle of whole device pixels: [left, right) × [top, bottom).
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool is_empty() const { return right <= left || bottom <= top; }
    PixelRect intersect(PixelRect const& o) const
    {
        PixelRect r { std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
            std::min(bottom, o.bottom) };
        if (r.is_empty())
            return {};
        return r;
    }
    friend bool operator==(PixelRect const&, PixelRect const&) = default;
};

// A pixel coordinate from a float, kept far inside int's range (clips of "everything" are huge).
inline int to_pixel(float v)
{
    if (!(v > -1e7f))
        return -10'000'000;
    if (!(v < 1e7f))
        return 10'000'000;
    return static_cast<int>(v);
}

// The pixels a rectangle touches.
inline PixelRect pixels_touched(Bounds const& b)
{
    return { to_pixel(std::floor(b.left())), to_pixel(std::floor(b.top())), to_pixel(std::ceil(b.right())),
        to_pixel(std::ceil(b.bottom())) };
}

// Rounded to the nearest pixel edges: how clips and images are placed.
inline PixelRect pixels_rounded(Bounds const& b)
{
    return { to_pixel(std::round(b.left())), to_pixel(std::round(b.top())), to_pixel(std::round(b.right())),
        to_pixel(std::round(b.bottom())) };
}

// Radii per corner, each an ellipse's (x, y).
using CornerSizes = Corners<Size>;

inline CornerSizes circular(Corners<float> const& r)
{
    return { { r.top_left, r.top_left }, { r.top_right, r.top_right }, { r.bottom_right, r.bottom_right },
        { r.bottom_left, r.bottom_left } };
}

class RoundedRect {
public:
    RoundedRect() = default;
    // Radii that do not fit are scaled down together until they do, as style sheets do.
    RoundedRect(Bounds bounds, CornerSizes radii)
        : m_l(bounds.left())
        , m_t(bounds.top())
        , m_r(bounds.right())
        , m_b(bounds.bottom())
        , m_radii(radii)
    {
        float const w = std::max(0.0f, m_r - m_l);
        float const h = std::max(0.0f, m_b - m_t);
        auto clamp0 = [](Size& s) {
            s.width = std::max(0.0f, s.width);
            s.height = std::max(0.0f, s.height);
        };
        clamp0(m_radii.top_left);
        clamp0(m_radii.top_right);
        clamp0(m_radii.bottom_right);
        clamp0(m_radii.bottom_left);
        float f = 1;
        auto fit = [&](float sum, float side) {
            if (sum > side && sum > 0)
                f = std::min(f, side / sum);
        };
        fit(m_radii.top_left.width + m_radii.top_right.width, w);
        fit(m_radii.bottom_left.width + m_radii.bottom_right.width, w);
        fit(m_radii.top_left.height + m_radii.bottom_left.height, h);
        fit(m_radii.top_right.height + m_radii.bottom_right.height, h);
        if (f < 1) {
            for (Size* s : { &m_radii.top_left, &m_radii.top_right, &m_radii.bottom_right, &m_radii.bottom_left }) {
                s->width *= f;
                s->height *= f;
            }
        }
        // Below a hundredth of a pixel a corner is square.
        for (Size* s : { &m_radii.top_left, &m_radii.top_right, &m_radii.bottom_right, &m_radii.bottom_left })
            if (s->width < 0.01f || s->height < 0.01f)
                *s = {};
        m_corner_top = std::max(m_radii.top_left.height, m_radii.top_right.height);
        m_corner_bottom = std::max(m_radii.bottom_left.height, m_radii.bottom_right.height);
    }

    bool is_empty() const { return !(m_r > m_l) || !(m_b > m_t); }
    Bounds bounds() const { return Bounds::from_corners({ m_l, m_t }, { m_r, m_b }); }
    CornerSizes const& radii() const { return m_radii; }
    PixelRect touched() const { return pixels_touched(bounds()); }

    // Coverage of pixel (x, y).
    float coverage(int x, int y) const
    {
        float const px = float(x);
        float const py = float(y);
        float const cx = std::clamp(std::min(px + 1, m_r) - std::max(px, m_l), 0.0f, 1.0f);
        float const cy = std::clamp(std::min(py + 1, m_b) - std::max(py, m_t), 0.0f, 1.0f);
        if (cx == 0 || cy == 0)
            return 0;
        float const mx = px + 0.5f;
        float const my = py + 0.5f;
        if (my < m_t + m_corner_top) {
            if (auto const& r = m_radii.top_left; r.width > 0 && mx < m_l + r.width && my < m_t + r.height)
                return corner(mx - (m_l + r.width), my - (m_t + r.height), r);
            if (auto const& r = m_radii.top_right; r.width > 0 && mx > m_r - r.width && my < m_t + r.height)
                return corner(mx - (m_r - r.width), my - (m_t + r.height), r);
        }
        if (my > m_b - m_corner_bottom) {
            if (auto const& r = m_radii.bottom_left; r.width > 0 && mx < m_l + r.width && my > m_b - r.height)
                return corner(mx - (m_l + r.width), my - (m_b - r.height), r);
            if (auto const& r = m_radii.bottom_right; r.width > 0 && mx > m_r - r.width && my > m_b - r.height)
                return corner(mx - (m_r - r.width), my - (m_b - r.height), r);
        }
        return cx * cy;
    }

    // The pixels of row y that the shape covers wholly, [first, second); empty when none.
    std::pair<int, int> solid_span(int y) const
    {
        float const py = float(y);
        if (py < m_t || py + 1 > m_b)
            return { 0, 0 };
        float left = m_l;
        float right = m_r;
        // Rows that meet a corner's curve keep the whole corner width out of the span.
        if (py < m_t + m_corner_top) {
            if (py < m_t + m_radii.top_left.height)
                left += m_radii.top_left.width;
            if (py < m_t + m_radii.top_right.height)
                right -= m_radii.top_right.width;
        }
        if (py + 1 > m_b - m_corner_bottom) {
            if (py + 1 > m_b - m_radii.bottom_left.height)
                left = std::max(left, m_l + m_radii.bottom_left.width);
            if (py + 1 > m_b - m_radii.bottom_right.height)
                right = std::min(right, m_r - m_radii.bottom_right.width);
        }
        int const first = static_cast<int>(std::ceil(left));
        int const last = static_cast<int>(std::floor(right));
        if (last <= first)
            return { 0, 0 };
        return { first, last };
    }

private:
    // (dx, dy) from the corner's ellipse centre.
    static float corner(float dx, float dy, Size r)
    {
        float distance;
        if (r.width == r.height) {
            distance = std::sqrt(dx * dx + dy * dy) - r.width;
        } else {
            float const a2 = r.width * r.width;
            float const b2 = r.height * r.height;
            float const f = dx * dx / a2 + dy * dy / b2 - 1;
            float const gx = 2 * dx / a2;
            float const gy = 2 * dy / b2;
            float const g = std::sqrt(gx * gx + gy * gy);
            if (g < 1e-6f)
                return 1;
            distance = f / g;
        }
        return std::clamp(0.5f - distance, 0.0f, 1.0f);
    }

    float m_l = 0;
    float m_t = 0;
    float m_r = 0;
    float m_b = 0;
    CornerSizes m_radii;
    float m_corner_top = 0;
    float m_corner_bottom = 0;
};

} // namespace vumo::gui
