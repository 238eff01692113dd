#include "gui/svg/flatten.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vumo::gui::svg {

namespace {

float const pi = std::numbers::pi_v<float>;

float length(Point p) { return std::sqrt(p.x * p.x + p.y * p.y); }
Point scaled(Point p, float s) { return { p.x * s, p.y * s }; }

// A count of segments within [1, most], clamped before it becomes an integer: a document's
// coordinates may be so large that the count overflows to infinity or is not a number at all.
int segment_count(float count, int most)
{
    if (!(count >= 1))
        return 1;
    if (count >= float(most))
        return most;
    return static_cast<int>(count);
}

// Segments for a curve whose control polygon is `span` long; quadratic error falls with the
// square of the count.
int segments_for(float span, float tolerance)
{
    return segment_count(std::ceil(std::sqrt(span / (8 * tolerance)) * 2), 256);
}

// Segments for an arc of `radius` over `sweep` radians: each chord stays within the tolerance.
int arc_segments(float radius, float sweep, float tolerance)
{
    if (radius <= tolerance)
        return segment_count(std::ceil(std::fabs(sweep) / (pi / 2)), 512);
    float const step = 2 * std::acos(std::max(-1.0f, 1 - tolerance / radius));
    return segment_count(std::ceil(std::fabs(sweep) / std::max(step, 1e-3f)), 512);
}

class Flattener {
public:
    Flattener(Affine const& transform, float tolerance)
        : m_transform(transform)
        , m_tolerance(tolerance)
        , m_scale(transform.mean_scale())
    {
    }

    void move_to(Point p)
    {
        finish(false);
        m_current = m_start = p;
        add(p);
    }
    void line_to(Point p)
    {
        ensure_started();
        add(p);
        m_current = p;
    }
    void quad_to(Point c, Point p)
    {
        ensure_started();
        Point const p0 = m_current;
        float const span = (length(c - p0) + length(p - c)) * m_scale;
        int const n = segments_for(span, m_tolerance);
        for (int i = 1; i <= n; ++i) {
            float const t = float(i) / float(n);
            float const u = 1 - t;
            add({ u * u * p0.x + 2 * u * t * c.x + t * t * p.x, u * u * p0.y + 2 * u * t * c.y + t * t * p.y });
        }
        m_current = p;
    }
    void cubic_to(Point c1, Point c2, Point p)
    {
        ensure_started();
        Point const p0 = m_current;
        float const span = (length(c1 - p0) + length(c2 - c1) + length(p - c2)) * m_scale;
        int const n = segments_for(span, m_tolerance);
        for (int i = 1; i <= n; ++i) {
            float const t = float(i) / float(n);
            float const u = 1 - t;
            float const w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
            add({ w0 * p0.x + w1 * c1.x + w2 * c2.x + w3 * p.x, w0 * p0.y + w1 * c1.y + w2 * c2.y + w3 * p.y });
        }
        m_current = p;
    }
    void arc_to(ArcTo const& arc);
    void close()
    {
        if (m_contour.points.empty())
            return;
        m_current = m_start;
        finish(true);
        // A command after a close starts again from the subpath's start.
        m_restart = true;
    }

    std::vector<Contour> take()
    {
        finish(false);
        return std::move(m_contours);
    }

private:
    void ensure_started()
    {
        if (m_restart) {
            m_restart = false;
            add(m_current);
        }
    }
    void add(Point p)
    {
        Point const q = m_transform.apply(p);
        if (!m_contour.points.empty()) {
            Point const last = m_contour.points.back();
            if (std::fabs(last.x - q.x) < 1e-4f && std::fabs(last.y - q.y) < 1e-4f)
                return;
        }
        m_contour.points.push_back(q);
    }
    void finish(bool closed)
    {
        m_restart = false;
        if (m_contour.points.empty())
            return;
        if (closed && m_contour.points.size() > 1) {
            Point const first = m_contour.points.front();
            Point const last = m_contour.points.back();
            if (std::fabs(last.x - first.x) < 1e-4f && std::fabs(last.y - first.y) < 1e-4f)
                m_contour.points.pop_back();
        }
        m_contour.closed = closed;
        m_contours.push_back(std::move(m_contour));
        m_contour = {};
    }

    Affine m_transform;
    float m_tolerance;
    float m_scale;
    Point m_current;
    Point m_start;
    bool m_restart = false;
    Contour m_contour;
    std::vector<Contour> m_contours;
};

// The endpoint form converted to centre and angles, with radii grown when too small to reach.
void Flattener::arc_to(ArcTo const& arc)
{
    ensure_started();
    Point const p0 = m_current;
    Point const p1 = arc.to;
    if (p0 == p1)
        return;
    float rx = std::fabs(arc.radii.width);
    float ry = std::fabs(arc.radii.height);
    if (rx == 0 || ry == 0) {
        line_to(p1);
        return;
    }
    float const phi = arc.rotation_degrees * pi / 180;
    float const cos_phi = std::cos(phi);
    float const sin_phi = std::sin(phi);
    float const dx = (p0.x - p1.x) / 2;
    float const dy = (p0.y - p1.y) / 2;
    float const x1 = cos_phi * dx + sin_phi * dy;
    float const y1 = -sin_phi * dx + cos_phi * dy;
    float const lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
        float const s = std::sqrt(lambda);
        rx *= s;
        ry *= s;
    }
    float const num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    float const den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    float coef = den > 0 ? std::sqrt(std::max(0.0f, num / den)) : 0;
    if (arc.large_arc == arc.sweep)
        coef = -coef;
    float const cx1 = coef * rx * y1 / ry;
    float const cy1 = -coef * ry * x1 / rx;
    float const cx = cos_phi * cx1 - sin_phi * cy1 + (p0.x + p1.x) / 2;
    float const cy = sin_phi * cx1 + cos_phi * cy1 + (p0.y + p1.y) / 2;
    float const theta1 = std::atan2((y1 - cy1) / ry, (x1 - cx1) / rx);
    float const theta2 = std::atan2((-y1 - cy1) / ry, (-x1 - cx1) / rx);
    float sweep = theta2 - theta1;
    if (arc.sweep && sweep < 0)
        sweep += 2 * pi;
    else if (!arc.sweep && sweep > 0)
        sweep -= 2 * pi;

    int const n = arc_segments(std::max(rx, ry) * m_scale, sweep, m_tolerance);
    for (int i = 1; i < n; ++i) {
        float const t = theta1 + sweep * float(i) / float(n);
        float const ex = rx * std::cos(t);
        float const ey = ry * std::sin(t);
        add({ cos_phi * ex - sin_phi * ey + cx, sin_phi * ex + cos_phi * ey + cy });
    }
    add(p1); // exactly the end point, whatever rounding did
    m_current = p1;
}

void add_polygon(std::vector<std::vector<Point>>& out, std::vector<Point> polygon)
{
    if (polygon.size() < 3)
        return;
    float const area = signed_area2(polygon);
    if (std::fabs(area) < 1e-9f)
        return;
    if (area < 0)
        std::reverse(polygon.begin(), polygon.end());
    out.push_back(std::move(polygon));
}

std::vector<Point> circle_polygon(Point center, float radius, float tolerance)
{
    int const n = std::max(8, arc_segments(radius, 2 * pi, tolerance));
    std::vector<Point> points;
    points.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        float const t = 2 * pi * float(i) / float(n);
        points.push_back({ center.x + radius * std::cos(t), center.y + radius * std::sin(t) });
    }
    return points;
}

// The unit normal left of the direction from a to b (y down: to the right on screen when
// walking down), or nothing for a zero-length segment.
Point unit_normal(Point a, Point b)
{
    Point const d = b - a;
    float const len = length(d);
    if (len == 0)
        return {};
    return { -d.y / len, d.x / len };
}

void add_join(std::vector<std::vector<Point>>& out, Point vertex, Point in_from, Point out_to, StrokeStyle const& style,
    float tolerance)
{
    float const hw = style.width / 2;
    Point const n1 = unit_normal(in_from, vertex);
    Point const n2 = unit_normal(vertex, out_to);
    Point const d1 = vertex - in_from;
    Point const d2 = out_to - vertex;
    float const cross = d1.x * d2.y - d1.y * d2.x;
    if (std::fabs(cross) < 1e-6f * length(d1) * length(d2) && d1.x * d2.x + d1.y * d2.y > 0)
        return; // straight on: the segments meet without a gap
    if (style.join == LineJoin::Round) {
        add_polygon(out, circle_polygon(vertex, hw, tolerance));
        return;
    }
    // The gap opens on the side away from the turn.
    float const side = cross > 0 ? -1.0f : 1.0f;
    Point const o1 = vertex + scaled(n1, hw * side);
    Point const o2 = vertex + scaled(n2, hw * side);
    if (style.join == LineJoin::Miter) {
        // The miter's length over the stroke width is 1 / sin(θ/2), θ the angle between the
        // segments; past the limit the join is bevelled.
        float const cos_theta = -(d1.x * d2.x + d1.y * d2.y) / (length(d1) * length(d2));
        float const sin_half = std::sqrt(std::max(0.0f, (1 - cos_theta) / 2));
        if (sin_half > 1e-6f && 1 / sin_half <= style.miter_limit) {
            Point bisector = scaled(n1 + n2, side);
            float const blen = length(bisector);
            if (blen > 1e-6f) {
                float const cos_half_miter = std::sqrt(std::max(1e-12f, (1 + (n1.x * n2.x + n1.y * n2.y)) / 2));
                Point const tip = vertex + scaled(bisector, hw / (blen * cos_half_miter));
                add_polygon(out, { vertex, o1, tip, o2 });
                return;
            }
        }
    }
    add_polygon(out, { vertex, o1, o2 });
}

void add_cap(
    std::vector<std::vector<Point>>& out, Point end, Point direction, StrokeStyle const& style, float tolerance)
{
    float const hw = style.width / 2;
    if (style.cap == LineCap::Round) {
        add_polygon(out, circle_polygon(end, hw, tolerance));
    } else if (style.cap == LineCap::Square) {
        Point const n { -direction.y * hw, direction.x * hw };
        Point const f = scaled(direction, hw);
        add_polygon(out, { end + n, end + n + f, end - n + f, end - n });
    }
}

} // namespace

Affine Affine::rotate(float radians)
{
    float const c = std::cos(radians);
    float const s = std::sin(radians);
    return { c, s, -s, c, 0, 0 };
}

Affine Affine::then_after(Affine const& first) const
{
    // this ∘ first
    return {
        a * first.a + c * first.b,
        b * first.a + d * first.b,
        a * first.c + c * first.d,
        b * first.c + d * first.d,
        a * first.e + c * first.f + e,
        b * first.e + d * first.f + f,
    };
}

float Affine::mean_scale() const { return std::sqrt(std::fabs(a * d - b * c)); }

Affine view_box_transform(Document const& document, Bounds bounds, float rotation)
{
    Bounds const box = document.view_box;
    float const sx = box.width() > 0 ? bounds.width() / box.width() : 1;
    float const sy = box.height() > 0 ? bounds.height() / box.height() : 1;
    Affine const fit = Affine::translate(bounds.left(), bounds.top())
                           .then_after(Affine::scale(sx, sy))
                           .then_after(Affine::translate(-box.left(), -box.top()));
    if (rotation == 0)
        return fit;
    Point const c = bounds.center();
    return Affine::translate(c.x, c.y)
        .then_after(Affine::rotate(rotation))
        .then_after(Affine::translate(-c.x, -c.y))
        .then_after(fit);
}

std::vector<Contour> flatten(std::span<PathCommand const> commands, Affine const& transform, float tolerance)
{
    Flattener flattener(transform, std::max(tolerance, 1e-3f));
    for (auto const& command : commands) {
        std::visit(
            [&](auto const& c) {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, MoveTo>)
                    flattener.move_to(c.to);
                else if constexpr (std::is_same_v<T, LineTo>)
                    flattener.line_to(c.to);
                else if constexpr (std::is_same_v<T, QuadTo>)
                    flattener.quad_to(c.control, c.to);
                else if constexpr (std::is_same_v<T, CubicTo>)
                    flattener.cubic_to(c.control1, c.control2, c.to);
                else if constexpr (std::is_same_v<T, ArcTo>)
                    flattener.arc_to(c);
                else
                    flattener.close();
            },
            command);
    }
    return flattener.take();
}

std::vector<std::vector<Point>> stroke_outline(
    std::span<Contour const> contours, StrokeStyle const& style, float tolerance)
{
    std::vector<std::vector<Point>> out;
    if (!(style.width > 0))
        return out;
    float const hw = style.width / 2;
    for (auto const& contour : contours) {
        auto const& p = contour.points;
        if (p.empty())
            continue;
        if (p.size() == 1) {
            if (style.cap == LineCap::Round)
                add_polygon(out, circle_polygon(p[0], hw, tolerance));
            else if (style.cap == LineCap::Square)
                add_polygon(out,
                    { { p[0].x - hw, p[0].y - hw }, { p[0].x + hw, p[0].y - hw }, { p[0].x + hw, p[0].y + hw },
                        { p[0].x - hw, p[0].y + hw } });
            continue;
        }
        size_t const n = p.size();
        size_t const segments = contour.closed ? n : n - 1;
        for (size_t i = 0; i < segments; ++i) {
            Point const a = p[i];
            Point const b = p[(i + 1) % n];
            Point const normal = scaled(unit_normal(a, b), hw);
            add_polygon(out, { a + normal, b + normal, b - normal, a - normal });
        }
        if (contour.closed) {
            for (size_t i = 0; i < n; ++i)
                add_join(out, p[i], p[(i + n - 1) % n], p[(i + 1) % n], style, tolerance);
        } else {
            for (size_t i = 1; i + 1 < n; ++i)
                add_join(out, p[i], p[i - 1], p[i + 1], style, tolerance);
            Point const start_dir = scaled(p[0] - p[1], 1 / length(p[0] - p[1]));
            Point const end_dir = scaled(p[n - 1] - p[n - 2], 1 / length(p[n - 1] - p[n - 2]));
            add_cap(out, p[0], start_dir, style, tolerance);
            add_cap(out, p[n - 1], end_dir, style, tolerance);
        }
    }
    return out;
}

float signed_area2(std::span<Point const> polygon)
{
    float sum = 0;
    size_t const n = polygon.size();
    for (size_t i = 0; i < n; ++i) {
        Point const a = polygon[i];
        Point const b = polygon[(i + 1) % n];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

} // namespace vumo::gui::svg
