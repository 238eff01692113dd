#pragma once

// Path commands turned into polygons for a scanline rasteriser: curves and arcs flattened into
// line segments within a tolerance, and strokes turned into outlines with their caps and joins.

#include "gui/layout/geometry.h"
#include "gui/svg/svg_document.h"

#include <span>
#include <vector>

namespace vumo::gui::svg {

// x' = a·x + c·y + e, y' = b·x + d·y + f.
struct Affine {
    float a = 1;
    float b = 0;
    float c = 0;
    float d = 1;
    float e = 0;
    float f = 0;

    static Affine translate(float x, float y) { return { 1, 0, 0, 1, x, y }; }
    static Affine scale(float x, float y) { return { x, 0, 0, y, 0, 0 }; }
    // Clockwise on screen (y down) for a positive angle.
    static Affine rotate(float radians);
    // First `first`, then this.
    Affine then_after(Affine const& first) const;
    Point apply(Point p) const { return { a * p.x + c * p.y + e, b * p.x + d * p.y + f }; }
    // How much the transform scales lengths, on average over directions.
    float mean_scale() const;
};

// The transform that maps `document`'s view box onto `bounds` (stretched to fill it), turned by
// `rotation` radians clockwise about the centre of `bounds`.
Affine view_box_transform(Document const& document, Bounds bounds, float rotation = 0);

struct Contour {
    std::vector<Point> points;
    bool closed = false;
};

// The subpaths of `commands` as polylines under `transform`, no point further than `tolerance`
// (in transformed units) from the true curve. Repeated points are dropped.
std::vector<Contour> flatten(std::span<PathCommand const> commands, Affine const& transform, float tolerance = 0.2f);

struct StrokeStyle {
    float width = 1;
    LineCap cap = LineCap::Butt;
    LineJoin join = LineJoin::Miter;
    float miter_limit = 4;
};

// Closed polygons whose union is the stroke of `contours`; each turns the same way (positive
// area), so they are filled together with the non-zero rule. A subpath of one point gets a dot
// for round and square caps, as browsers draw.
std::vector<std::vector<Point>> stroke_outline(
    std::span<Contour const> contours, StrokeStyle const& style, float tolerance = 0.2f);

// Twice the signed area: positive for clockwise on screen (y down).
float signed_area2(std::span<Point const> polygon);

} // namespace vumo::gui::svg
