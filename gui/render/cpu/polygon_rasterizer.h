#pragma once

// Anti-aliased polygon filling for icons and dashes: each edge adds its exact signed area to the
// pixels it crosses, and a running sum along each row gives every pixel's coverage. Areas of
// pieces that turn the same way add up and clamp at full, so the overlapping pieces of a stroke
// outline fill as their union.

#include "gui/layout/geometry.h"
#include "gui/render/rounded_rect.h"
#include "gui/svg/svg_document.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vumo::gui {

// Coverage of the pixels of `rect`, 0 to 255.
struct CoverageMask {
    PixelRect rect;
    std::vector<uint8_t> coverage; // rect.width() × rect.height()

    uint8_t at(int x, int y) const
    {
        if (x < rect.left || y < rect.top || x >= rect.right || y >= rect.bottom)
            return 0;
        return coverage[size_t(y - rect.top) * size_t(rect.width()) + size_t(x - rect.left)];
    }
    // Lays `other` (times `opacity`) over this one: coverage a + b × (1 - a). Only the part of
    // `other` inside this mask's rect counts.
    void composite(CoverageMask const& other, float opacity);
};

// The coverage of `polygons` (closed, in pixel coordinates) within `limit`.
CoverageMask rasterize_polygons(
    std::span<std::vector<Point> const> polygons, svg::FillRule rule, PixelRect const& limit);

} // namespace vumo::gui
