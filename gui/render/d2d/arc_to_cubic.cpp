#include "gui/render/d2d/arc_to_cubic.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vumo::gui {

namespace {

double const g_pi = std::numbers::pi;

// One Bézier for the unit-circle arc from angle a by delta (at most a quarter turn), mapped onto
// the ellipse.
template<class Map> CubicSegment unit_arc(double a, double delta, Map const& map)
{
    double const t = 4.0 / 3.0 * std::tan(delta / 4);
    double const c0 = std::cos(a), s0 = std::sin(a);
    double const c1 = std::cos(a + delta), s1 = std::sin(a + delta);
    return { map(c0 - t * s0, s0 + t * c0), map(c1 + t * s1, s1 - t * c1), map(c1, s1) };
}

} // namespace

std::vector<CubicSegment> arc_to_cubics(
    Point from, Point to, Size radii, float rotation_degrees, bool large_arc, bool sweep)
{
    if (from == to)
        return {};
    double rx = std::abs(double(radii.width));
    double ry = std::abs(double(radii.height));
    if (rx == 0 || ry == 0 || !std::isfinite(rx) || !std::isfinite(ry))
        return { { from, to, to } };

    // From the endpoints to the centre, as the path format defines its arcs.
    double const phi = double(rotation_degrees) * g_pi / 180;
    double const cos_phi = std::cos(phi), sin_phi = std::sin(phi);
    double const hx = (double(from.x) - to.x) / 2, hy = (double(from.y) - to.y) / 2;
    double const x1 = cos_phi * hx + sin_phi * hy;
    double const y1 = -sin_phi * hx + cos_phi * hy;
    double const lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    double const rx2 = rx * rx, ry2 = ry * ry;
    double const denominator = rx2 * y1 * y1 + ry2 * x1 * x1;
    double const numerator = std::max(0.0, rx2 * ry2 - denominator);
    double coefficient = denominator > 0 ? std::sqrt(numerator / denominator) : 0;
    if (large_arc == sweep)
        coefficient = -coefficient;
    double const cx1 = coefficient * rx * y1 / ry;
    double const cy1 = -coefficient * ry * x1 / rx;
    double const cx = cos_phi * cx1 - sin_phi * cy1 + (double(from.x) + to.x) / 2;
    double const cy = sin_phi * cx1 + cos_phi * cy1 + (double(from.y) + to.y) / 2;

    auto angle
        = [](double ux, double uy, double vx, double vy) { return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy); };
    double const start = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    double delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    if (!sweep && delta > 0)
        delta -= 2 * g_pi;
    else if (sweep && delta < 0)
        delta += 2 * g_pi;

    auto map = [&](double ux, double uy) {
        double const x = rx * ux, y = ry * uy;
        return Point { float(cx + cos_phi * x - sin_phi * y), float(cy + sin_phi * x + cos_phi * y) };
    };
    int const count = std::max(1, static_cast<int>(std::ceil(std::abs(delta) / (g_pi / 2) - 1e-9)));
    double const step = delta / count;
    std::vector<CubicSegment> segments;
    segments.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        segments.push_back(unit_arc(start + step * i, step, map));
    // The path continues from exactly the point it names.
    segments.back().to = to;
    return segments;
}

CubicSegment quarter_ellipse(Point centre, Size radii, float start_degrees)
{
    auto map = [&](double ux, double uy) {
        return Point { float(centre.x + radii.width * ux), float(centre.y + radii.height * uy) };
    };
    return unit_arc(double(start_degrees) * g_pi / 180, g_pi / 2, map);
}

} // namespace vumo::gui
