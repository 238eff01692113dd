#pragma once

// Elliptical arcs as cubic Bézier curves. Direct2D has arc segments, but not every Direct2D
// draws them (Wine's fills an arc as a straight line), while every one draws Béziers; so rounded
// corners and the arcs of icon paths reach Direct2D as Béziers, at most a quarter turn each
// (off the true ellipse by under 0.03 % of its radius).
//
// Pure geometry, no Windows headers.

#include "gui/layout/geometry.h"

#include <vector>

namespace vumo::gui {

struct CubicSegment {
    Point control1;
    Point control2;
    Point to;
};

// The arc from `from` to `to` in the endpoint form paths write: radii, the ellipse's rotation in
// degrees, which of the four candidate arcs (large or not, sweeping with growing angle or not:
// clockwise on screen). Radii too small to join the points grow until they do. Empty when the
// points are equal (nothing to draw); one straight "curve" when a radius is 0.
std::vector<CubicSegment> arc_to_cubics(
    Point from, Point to, Size radii, float rotation_degrees, bool large_arc, bool sweep);

// The quarter of an axis-aligned ellipse, centred at `centre`, from angle `start_degrees` a
// quarter turn clockwise (0 points right, 90 down).
CubicSegment quarter_ellipse(Point centre, Size radii, float start_degrees);

} // namespace vumo::gui
