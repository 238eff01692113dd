#include "gui/render/cpu/polygon_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vumo::gui {

namespace {

// Accumulates the signed area a line adds to the cells of a grid `width` cells wide (plus one
// spare cell each row for the area right of the last pixel). Coordinates are relative to the
// grid, x within [0, width].
class Accumulator {
public:
    Accumulator(int width, int height)
        : m_width(width)
        , m_height(height)
        , m_stride(size_t(width) + 2)
        , m_cells(m_stride * size_t(height), 0.0f)
    {
    }

    void line(Point p0, Point p1)
    {
        if (p0.y == p1.y)
            return;
        float direction = 1;
        if (p0.y > p1.y) {
            std::swap(p0, p1);
            direction = -1;
        }
        float const dxdy = (p1.x - p0.x) / (p1.y - p0.y);
        float x = p0.x;
        float y_start = p0.y;
        if (y_start < 0) {
            x -= y_start * dxdy;
            y_start = 0;
        }
        float const y_end = std::min(p1.y, float(m_height));
        if (y_start >= y_end)
            return;
        int const row_first = static_cast<int>(y_start);
        int const row_last = static_cast<int>(std::ceil(y_end));
        for (int y = row_first; y < row_last; ++y) {
            float* row = m_cells.data() + size_t(y) * m_stride;
            float const dy = std::min(float(y + 1), y_end) - std::max(float(y), y_start);
            float const x_next = x + dxdy * dy;
            float const d = dy * direction;
            float x0 = std::clamp(std::min(x, x_next), 0.0f, float(m_width));
            float x1 = std::clamp(std::max(x, x_next), 0.0f, float(m_width));
            float const x0_floor = std::floor(x0);
            int const x0i = static_cast<int>(x0_floor);
            float const x1_ceil = std::ceil(x1);
            int const x1i = static_cast<int>(x1_ceil);
            if (x1i <= x0i + 1) {
                // Within one pixel: the part right of the line's mean x is covered.
                float const xm = 0.5f * (x0 + x1) - x0_floor;
                row[x0i] += d - d * xm;
                row[x0i + 1] += d * xm;
            } else {
                float const s = 1.0f / (x1 - x0);
                float const x0f = x0 - x0_floor;
                float const a0 = 0.5f * s * (1 - x0f) * (1 - x0f);
                float const x1f = x1 - x1_ceil + 1;
                float const am = 0.5f * s * x1f * x1f;
                row[x0i] += d * a0;
                if (x1i == x0i + 2) {
                    row[x0i + 1] += d * (1 - a0 - am);
                } else {
                    float const a1 = s * (1.5f - x0f);
                    row[x0i + 1] += d * (a1 - a0);
                    for (int xi = x0i + 2; xi < x1i - 1; ++xi)
                        row[xi] += d * s;
                    float const a2 = a1 + float(x1i - x0i - 3) * s;
                    row[x1i - 1] += d * (1 - a2 - am);
                }
                row[x1i] += d * am;
            }
            x = x_next;
        }
    }

    float const* row(int y) const { return m_cells.data() + size_t(y) * m_stride; }

private:
    int m_width;
    int m_height;
    size_t m_stride;
    std::vector<float> m_cells;
};

} // namespace

void CoverageMask::composite(CoverageMask const& other, float opacity)
{
    PixelRect const common = rect.intersect(other.rect);
    if (common.is_empty())
        return;
    uint32_t const o = uint32_t(std::lround((opacity > 0 ? std::min(opacity, 1.0f) : 0.0f) * 255));
    for (int y = common.top; y < common.bottom; ++y) {
        uint8_t* out = coverage.data() + size_t(y - rect.top) * size_t(rect.width()) + size_t(common.left - rect.left);
        uint8_t const* in = other.coverage.data() + size_t(y - other.rect.top) * size_t(other.rect.width())
            + size_t(common.left - other.rect.left);
        for (int x = 0; x < common.width(); ++x) {
            uint32_t const a = out[x];
            uint32_t const b = (in[x] * o + 127) / 255;
            out[x] = static_cast<uint8_t>(a + (b * (255 - a) + 127) / 255);
        }
    }
}

CoverageMask rasterize_polygons(
    std::span<std::vector<Point> const> polygons, svg::FillRule rule, PixelRect const& limit)
{
    float min_x = std::numeric_limits<float>::max();
    float min_y = min_x;
    float max_x = std::numeric_limits<float>::lowest();
    float max_y = max_x;
    for (auto const& polygon : polygons) {
        for (Point p : polygon) {
            min_x = std::min(min_x, p.x);
            min_y = std::min(min_y, p.y);
            max_x = std::max(max_x, p.x);
            max_y = std::max(max_y, p.y);
        }
    }
    CoverageMask mask;
    if (min_x > max_x)
        return mask;
    // Left of the limit the polygons still count (their area carries into the row); the grid
    // starts at the polygons' left edge and is cut to the limit when read.
    PixelRect const grid { static_cast<int>(std::floor(min_x)),
        std::max(static_cast<int>(std::floor(min_y)), limit.top),
        std::min(static_cast<int>(std::ceil(max_x)), limit.right),
        std::min(static_cast<int>(std::ceil(max_y)), limit.bottom) };
    if (grid.is_empty())
        return mask;
    mask.rect = grid.intersect(limit);
    if (mask.rect.is_empty())
        return mask;
    mask.coverage.assign(size_t(mask.rect.width()) * size_t(mask.rect.height()), 0);

    // Edges right of the limit never change coverage inside it: moved onto the grid's right
    // edge they keep their area in the spare cell.
    Accumulator accumulator(grid.width(), grid.height());
    float const ox = float(grid.left);
    float const oy = float(grid.top);
    float const right = float(grid.width());
    for (auto const& polygon : polygons) {
        size_t const n = polygon.size();
        for (size_t i = 0; i < n; ++i) {
            Point const a { polygon[i].x - ox, polygon[i].y - oy };
            Point const b { polygon[(i + 1) % n].x - ox, polygon[(i + 1) % n].y - oy };
            if ((a.x <= right) == (b.x <= right)) {
                accumulator.line({ std::min(a.x, right), a.y }, { std::min(b.x, right), b.y });
            } else {
                // Split where the edge crosses the right side; beyond it, along the side.
                float const t = (right - a.x) / (b.x - a.x);
                Point const cross { right, a.y + (b.y - a.y) * t };
                accumulator.line({ std::min(a.x, right), a.y }, cross);
                accumulator.line(cross, { std::min(b.x, right), b.y });
            }
        }
    }
    for (int y = mask.rect.top; y < mask.rect.bottom; ++y) {
        float const* cells = accumulator.row(y - grid.top);
        uint8_t* out = mask.coverage.data() + size_t(y - mask.rect.top) * size_t(mask.rect.width());
        float sum = 0;
        for (int x = grid.left; x < mask.rect.right; ++x) {
            sum += cells[x - grid.left];
            if (x < mask.rect.left)
                continue;
            float c = std::fabs(sum);
            if (rule == svg::FillRule::EvenOdd) {
                c = std::fmod(c, 2.0f);
                if (c > 1)
                    c = 2 - c;
            }
            out[x - mask.rect.left] = static_cast<uint8_t>(std::lround(std::min(c, 1.0f) * 255));
        }
    }
    return mask;
}

} // namespace vumo::gui
