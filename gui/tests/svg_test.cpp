#include "gui/svg/flatten.h"
#include "gui/svg/svg_cache.h"
#include "gui/svg/svg_document.h"
#include "gui/tests/printers.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <vector>

namespace vumo::gui::svg {
namespace {

std::string describe(PathCommand const& command)
{
    return std::visit(
        [](auto const& c) -> std::string {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, MoveTo>)
                return fmt::format("M{},{}", c.to.x, c.to.y);
            else if constexpr (std::is_same_v<T, LineTo>)
                return fmt::format("L{},{}", c.to.x, c.to.y);
            else if constexpr (std::is_same_v<T, QuadTo>)
                return fmt::format("Q{},{} {},{}", c.control.x, c.control.y, c.to.x, c.to.y);
            else if constexpr (std::is_same_v<T, CubicTo>)
                return fmt::format(
                    "C{},{} {},{} {},{}", c.control1.x, c.control1.y, c.control2.x, c.control2.y, c.to.x, c.to.y);
            else if constexpr (std::is_same_v<T, ArcTo>)
                return fmt::format("A{},{} {} {} {} {},{}", c.radii.width, c.radii.height, c.rotation_degrees,
                    int(c.large_arc), int(c.sweep), c.to.x, c.to.y);
            else
                return "Z";
        },
        command);
}

std::string describe(std::vector<PathCommand> const& commands)
{
    std::string out;
    for (auto const& c : commands) {
        if (!out.empty())
            out += ' ';
        out += describe(c);
    }
    return out;
}

TEST(SvgPathData, ReadsEveryCommandToAbsoluteCoordinates)
{
    struct {
        std::string_view d;
        std::string_view expected;
    } const cases[] = {
        { "M8 1A7 7 0 1 1 15.000 8.000", "M8,1 A7,7 0 1 1 15,8" },
        // Pairs after a move are lines, relative after a relative move.
        { "m1 1 2 0 0 2z", "M1,1 L3,1 L3,3 Z" },
        { "M1 1H5V4h-2v1", "M1,1 L5,1 L5,4 L3,4 L3,5" },
        // Signs and second decimal points start new numbers; exponents are read.
        { "M1-2.5.5 3", "M1,-2.5 L0.5,3" },
        { "M1e1 2", "M10,2" },
        // Arc flags need no separator.
        { "M0 0a1 1 0 01.5 2", "M0,0 A1,1 0 0 1 0.5,2" },
        // Negative radii count as positive.
        { "M0 0A-2 3 30 1 0 4 4", "M0,0 A2,3 30 1 0 4,4" },
        // S reflects the last cubic's second control point; T the last quadratic's.
        { "M0 0C1 0 2 1 3 3S5 6 6 6", "M0,0 C1,0 2,1 3,3 C4,5 5,6 6,6" },
        { "M0 0Q1 1 2 0T4 0", "M0,0 Q1,1 2,0 Q3,-1 4,0" },
        // S without a cubic before it uses the current point.
        { "M1 1S2 2 3 3", "M1,1 C1,1 2,2 3,3" },
        // After a close, relative commands start from the subpath's start.
        { "M2 2l2 0 0 2zl1 1", "M2,2 L4,2 L4,4 Z L3,3" },
        // A fault keeps what came before it.
        { "M1 1L2", "M1,1" },
        { "M1 1L2 2X3 3", "M1,1 L2,2" },
        { "L1 1", "" },
        { "5 5", "" },
        { "", "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.d);
        EXPECT_EQ(describe(parse_path_data(c.d)), c.expected);
    }
}

TEST(SvgDocument, InheritsPaintFromTheRootAndLetsStyleWin)
{
    auto doc = parse_document(R"(<?xml version="1.0"?>
<!-- an outline icon -->
<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16"
     fill="none" stroke="#000" stroke-width="1.3" stroke-linecap="round" stroke-linejoin="round">
  <path d="M2 2h12"/>
  <g fill="currentColor" stroke="none" opacity="0.5">
    <rect x="1" y="2" width="4" height="6" rx="1" fill-opacity="0.5"/>
    <circle cx="8" cy="8" r="2" style="stroke: black; stroke-width: 2px"/>
  </g>
  <defs><path d="M0 0h1v1z"/></defs>
  <text>ignored</text>
</svg>)");
    ASSERT_TRUE(doc) << doc.error().context();
    EXPECT_EQ(doc->view_box, (Bounds { {}, { 16, 16 } }));
    EXPECT_EQ(doc->size, (Size { 16, 16 }));
    ASSERT_EQ(doc->shapes.size(), 3u);

    Shape const& line = doc->shapes[0];
    EXPECT_FALSE(line.fill);
    EXPECT_TRUE(line.stroke);
    EXPECT_FLOAT_EQ(line.stroke_width, 1.3f);
    EXPECT_EQ(line.line_cap, LineCap::Round);
    EXPECT_EQ(line.line_join, LineJoin::Round);
    EXPECT_EQ(describe(line.commands), "M2,2 L14,2");

    Shape const& rect = doc->shapes[1];
    EXPECT_TRUE(rect.fill);
    EXPECT_FALSE(rect.stroke);
    EXPECT_FLOAT_EQ(rect.fill_opacity, 0.25f);
    // ry takes rx; corners are quarter arcs, clockwise.
    EXPECT_EQ(describe(rect.commands),
        "M2,2 L4,2 A1,1 0 0 1 5,3 L5,7 A1,1 0 0 1 4,8 L2,8 A1,1 0 0 1 1,7 L1,3 A1,1 0 0 1 2,2 Z");

    Shape const& circle = doc->shapes[2];
    EXPECT_TRUE(circle.fill);
    EXPECT_TRUE(circle.stroke);
    EXPECT_FLOAT_EQ(circle.stroke_width, 2);
    EXPECT_FLOAT_EQ(circle.stroke_opacity, 0.5f);
    EXPECT_EQ(describe(circle.commands), "M10,8 A2,2 0 0 1 8,10 A2,2 0 0 1 6,8 A2,2 0 0 1 8,6 A2,2 0 0 1 10,8 Z");
}

TEST(SvgDocument, SizesComeFromEitherTheViewBoxOrTheAttributes)
{
    auto only_size = parse_document(R"(<svg width="24px" height="12"><rect width="2" height="2"/></svg>)");
    ASSERT_TRUE(only_size);
    EXPECT_EQ(only_size->view_box, (Bounds { {}, { 24, 12 } }));
    auto only_box = parse_document(R"(<svg viewBox="-1,-1 18 18"/>)");
    ASSERT_TRUE(only_box);
    EXPECT_EQ(only_box->size, (Size { 18, 18 }));
    EXPECT_TRUE(only_box->shapes.empty());
}

TEST(SvgDocument, RejectsWhatIsNotAnSvgDocument)
{
    std::string_view const cases[] = {
        "",
        "<html></html>",
        "<svg viewBox=\"0 0 16 16\">",
        "<svg viewBox=\"0 0 16 16\"><g></svg>",
        "<svg><path d=\"M0 0h1\"/></svg>",
        "<svg viewBox=\"0 0 0 16\"></svg>",
        "<svg viewBox=\"0 0 16 16\"><path d=\"M0 0h1></svg>",
        "<svg viewBox=0></svg>",
        "<svg viewBox=\"0 0 16 16\"><!-- </svg>",
    };
    for (auto text : cases) {
        SCOPED_TRACE(text);
        auto doc = parse_document(text);
        ASSERT_FALSE(doc);
        EXPECT_EQ(doc.error().kind(), ErrorKind::InvalidInput);
    }
}

TEST(SvgDocument, DropsEmptyShapesAndShapesWithoutPaint)
{
    auto doc = parse_document(R"(<svg viewBox="0 0 16 16">
        <rect width="0" height="4"/><circle r="-1"/><path d="M1 1h2" fill="none"/>
        <path d="M1 1h2" fill="none" stroke="#000" stroke-width="0"/><path d=""/>
        <path d="M1 1h2v2" display="none"/><rect width="3" height="3"/></svg>)");
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->shapes.size(), 1u);
    EXPECT_EQ(describe(doc->shapes[0].commands), "M0,0 L3,0 L3,3 L0,3 Z");
}

TEST(SvgFlatten, CurvesStayWithinTheToleranceAndEndExactly)
{
    // A circle of radius 7 scaled to 10 times its size: every point on radius 70 within 0.2.
    auto doc = parse_document(R"(<svg viewBox="0 0 16 16"><circle cx="8" cy="8" r="7"/></svg>)");
    ASSERT_TRUE(doc);
    Affine const t = view_box_transform(*doc, Bounds { {}, { 160, 160 } });
    auto contours = flatten(doc->shapes[0].commands, t, 0.2f);
    ASSERT_EQ(contours.size(), 1u);
    EXPECT_TRUE(contours[0].closed);
    EXPECT_GT(contours[0].points.size(), 20u);
    for (Point p : contours[0].points) {
        float const r = std::hypot(p.x - 80, p.y - 80);
        EXPECT_NEAR(r, 70, 0.2f);
    }
    // The polygon's area is the circle's, less the chords' slivers; clockwise on screen.
    float const area = signed_area2(contours[0].points) / 2;
    EXPECT_NEAR(area, 3.14159265f * 70 * 70, 3.14159265f * 70 * 70 * 0.01f);
    EXPECT_GT(area, 0);

    // A half-turn arc ends on its end point, through the right side for the sweep flag.
    auto arc = parse_path_data("M8 1A7 7 0 0 1 8 15");
    auto half = flatten(arc, {}, 0.05f);
    ASSERT_EQ(half.size(), 1u);
    EXPECT_EQ(half[0].points.back(), (Point { 8, 15 }));
    for (Point p : half[0].points)
        EXPECT_GE(p.x, 8 - 1e-3f);
    // Radii too small to reach are grown: a half circle of radius 7 again.
    auto grown = flatten(parse_path_data("M8 1A1 1 0 0 0 8 15"), {}, 0.05f);
    for (Point p : grown[0].points)
        EXPECT_LE(p.x, 8 + 1e-3f);
}

// Coordinates a number can spell but arithmetic cannot keep finite: each curve still comes out as a
// bounded number of points, whatever they are.
TEST(SvgFlatten, HugeCoordinatesGiveBoundedContours)
{
    char const* const paths[] = {
        "M4 1a3 3 0 0 1 3-99999999999999999999999999999999993z",
        "M0 0Q1e38 1e38 -1e38 1e38",
        "M0 0C3e38 0 -3e38 3e38 1 1",
        "M0 0A1e38 1e38 0 1 1 3e38 0",
    };
    for (char const* d : paths) {
        SCOPED_TRACE(d);
        auto contours = flatten(parse_path_data(d), Affine::scale(10, 10), 0.2f);
        for (auto const& contour : contours)
            EXPECT_LE(contour.points.size(), 1030u);
    }
}

TEST(SvgFlatten, RotatesAboutTheCentreOfTheBounds)
{
    auto doc = parse_document(R"(<svg viewBox="0 0 16 16"><path d="M8 0L16 8"/></svg>)");
    ASSERT_TRUE(doc);
    // A quarter turn clockwise: the top-centre point goes to the right-centre.
    Affine const t = view_box_transform(*doc, Bounds { { 10, 20 }, { 32, 32 } }, 3.14159265f / 2);
    Point const p = t.apply({ 8, 0 });
    EXPECT_NEAR(p.x, 42, 1e-4f);
    EXPECT_NEAR(p.y, 36, 1e-4f);
}

float outline_area(std::vector<std::vector<Point>> const& polygons)
{
    float sum = 0;
    for (auto const& p : polygons) {
        float const a = signed_area2(p) / 2;
        EXPECT_GT(a, 0) << "every piece turns the same way";
        sum += a;
    }
    return sum;
}

TEST(SvgStroke, CapsAndJoinsAddTheirArea)
{
    std::vector<Contour> const line { { { { 0, 0 }, { 10, 0 } }, false } };
    EXPECT_FLOAT_EQ(outline_area(stroke_outline(line, { 2, LineCap::Butt })), 20);
    EXPECT_FLOAT_EQ(outline_area(stroke_outline(line, { 2, LineCap::Square })), 20 + 2 * 2);
    EXPECT_NEAR(outline_area(stroke_outline(line, { 2, LineCap::Round }, 0.001f)), 20 + 2 * 3.14159f, 0.01f);

    // A right angle: a miter adds the corner square, a bevel half of it.
    std::vector<Contour> const corner { { { { 0, 0 }, { 10, 0 }, { 10, 10 } }, false } };
    EXPECT_NEAR(outline_area(stroke_outline(corner, { 2, LineCap::Butt, LineJoin::Miter })), 40 + 1, 1e-3f);
    EXPECT_NEAR(outline_area(stroke_outline(corner, { 2, LineCap::Butt, LineJoin::Bevel })), 40 + 0.5f, 1e-3f);
    // Past the miter limit (a right angle needs 1.414), a bevel.
    EXPECT_NEAR(outline_area(stroke_outline(corner, { 2, LineCap::Butt, LineJoin::Miter, 1.2f })), 40.5f, 1e-3f);

    // A lone point draws a dot only with round or square caps.
    std::vector<Contour> const dot { { { { 5, 5 } }, false } };
    EXPECT_TRUE(stroke_outline(dot, { 2, LineCap::Butt }).empty());
    EXPECT_FLOAT_EQ(outline_area(stroke_outline(dot, { 2, LineCap::Square })), 4);
}

TEST(SvgDocumentCache, ReadsEachPathOnceAndKeepsFailuresFromRepeating)
{
    int loads = 0;
    DocumentCache cache([&](std::string_view path) -> std::optional<std::string> {
        ++loads;
        if (path == "icons/square.svg")
            return std::string(R"(<svg viewBox="0 0 16 16"><rect width="8" height="8"/></svg>)");
        if (path == "icons/broken.svg")
            return std::string("<svg><path");
        return std::nullopt;
    });
    auto const square = cache.get("icons/square.svg");
    ASSERT_TRUE(square);
    EXPECT_EQ(square->shapes.size(), 1u);
    EXPECT_EQ(cache.get("icons/square.svg"), square) << "the same document, so renderer caches hold";
    EXPECT_FALSE(cache.get("icons/broken.svg"));
    EXPECT_FALSE(cache.get("icons/missing.svg"));
    EXPECT_FALSE(cache.get("icons/broken.svg"));
    EXPECT_EQ(loads, 3);

    cache.forget("icons/square.svg");
    auto const again = cache.get("icons/square.svg");
    ASSERT_TRUE(again);
    EXPECT_NE(again, square);
    EXPECT_EQ(loads, 4);
}

} // namespace
} // namespace vumo::gui::svg
