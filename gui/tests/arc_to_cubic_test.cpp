// Arcs as Béziers: the curves must stay on the ellipse, end where the path says, and pick the
// arc the flags name.

#include "gui/render/d2d/arc_to_cubic.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>

namespace vumo::gui {
namespace {

Point bezier_at(Point p0, CubicSegment const& c, float t)
{
    float const u = 1 - t;
    float const a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
    return { a * p0.x + b * c.control1.x + d * c.control2.x + e * c.to.x,
        a * p0.y + b * c.control1.y + d * c.control2.y + e * c.to.y };
}

TEST(ArcToCubic, CurvesFollowTheCircleTheFlagsChoose)
{
    // From the top of a circle of radius 7 around (8, 8) to its right side: the small clockwise
    // arc is a quarter turn, the large one three quarters; counter-clockwise they swap centres.
    struct {
        char const* name;
        Point to;
        bool large;
        bool sweep;
        Point centre;
        size_t segments;
    } const cases[] = {
        { "small, clockwise", { 15, 8 }, false, true, { 8, 8 }, 1 },
        { "large, clockwise", { 15, 8 }, true, true, { 15, 1 }, 3 },
        { "small, counter-clockwise", { 15, 8 }, false, false, { 15, 1 }, 1 },
        { "large, counter-clockwise", { 15, 8 }, true, false, { 8, 8 }, 3 },
        { "half turn", { 8, 15 }, false, true, { 8, 8 }, 2 },
    };
    Point const from { 8, 1 };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const curves = arc_to_cubics(from, c.to, { 7, 7 }, 0, c.large, c.sweep);
        ASSERT_EQ(curves.size(), c.segments);
        EXPECT_EQ(curves.back().to, c.to);
        Point start = from;
        for (auto const& curve : curves) {
            for (float t : { 0.25f, 0.5f, 0.75f }) {
                Point const p = bezier_at(start, curve, t);
                EXPECT_NEAR(std::hypot(p.x - c.centre.x, p.y - c.centre.y), 7.0f, 0.01f) << "t " << t;
            }
            start = curve.to;
        }
    }
    // Clockwise from the top means the first curve bulges right.
    auto const clockwise = arc_to_cubics(from, { 8, 15 }, { 7, 7 }, 0, false, true);
    EXPECT_GT(bezier_at(from, clockwise.front(), 0.5f).x, 8);
}

TEST(ArcToCubic, DegenerateArcs)
{
    // Equal ends draw nothing; a zero radius is a straight line; radii too small grow so the
    // arc still joins its ends (here a half circle of radius 5).
    EXPECT_TRUE(arc_to_cubics({ 3, 3 }, { 3, 3 }, { 5, 5 }, 0, false, true).empty());
    auto const line = arc_to_cubics({ 0, 0 }, { 10, 0 }, { 0, 4 }, 0, false, true);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0].to, (Point { 10, 0 }));
    auto const grown = arc_to_cubics({ 0, 0 }, { 10, 0 }, { 1, 1 }, 0, false, true);
    ASSERT_FALSE(grown.empty());
    Point start { 0, 0 };
    for (auto const& curve : grown) {
        Point const mid = bezier_at(start, curve, 0.5f);
        EXPECT_NEAR(std::hypot(mid.x - 5, mid.y), 5.0f, 0.01f);
        start = curve.to;
    }
}

TEST(ArcToCubic, QuarterEllipseRunsClockwiseFromItsStartAngle)
{
    auto const q = quarter_ellipse({ 10, 10 }, { 4, 2 }, 270);
    EXPECT_NEAR(q.to.x, 14, 1e-5);
    EXPECT_NEAR(q.to.y, 10, 1e-5);
    Point const mid = bezier_at({ 10, 8 }, q, 0.5f);
    float const dx = (mid.x - 10) / 4, dy = (mid.y - 10) / 2;
    EXPECT_NEAR(dx * dx + dy * dy, 1.0f, 0.001f);
}

} // namespace
} // namespace vumo::gui
