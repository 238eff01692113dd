// Where popups go on the screen: the monitor that holds a point, the placement of measured content
// by each kind of anchor within a made-up monitor's work area, the margins around the content, and
// the real monitor list.

#include "gui/popup/monitors.h"
#include "gui/popup/placement.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <vector>

namespace vumo::gui {

void PrintTo(ScreenRect const& r, std::ostream* out)
{
    *out << fmt::format("({}, {}, {}, {})", r.x0, r.y0, r.x1, r.y1);
}

void PrintTo(PopupPlacement const& p, std::ostream* out)
{
    PrintTo(p.rect, out);
    *out << (p.opened_left ? " left" : " right");
}

namespace {

int32_t const g_int_max = std::numeric_limits<int32_t>::max();
int32_t const g_int_min = std::numeric_limits<int32_t>::min();

MonitorInfo monitor(ScreenRect bounds, float scale = 1)
{
    // A taskbar 40 pixels high along the bottom, as on a default desktop.
    return { bounds, { bounds.x0, bounds.y0, bounds.x1, bounds.y1 - 40 }, scale };
}

MonitorInfo const g_primary = monitor({ 0, 0, 1920, 1080 });

TEST(MonitorAt, PicksTheMonitorThatHoldsThePointElseTheNearest)
{
    MonitorInfo const left = monitor({ -1920, 0, 0, 1080 });
    MonitorInfo const right = monitor({ 1920, 0, 3840, 1080 }, 1.5f);
    MonitorInfo const far = monitor({ 0, 2001, 1920, 3081 });
    std::vector<MonitorInfo> const side_by_side { g_primary, right, left };
    std::vector<MonitorInfo> const above_below { g_primary, far };
    std::vector<MonitorInfo> const below_above { far, g_primary };
    std::vector<MonitorInfo> const only { g_primary };

    struct {
        char const* name;
        std::vector<MonitorInfo> const& list;
        int32_t x;
        int32_t y;
        MonitorInfo expect;
    } const cases[] = {
        { "inside", side_by_side, 100, 100, g_primary },
        { "negative coordinates", side_by_side, -1, 5, left },
        // The right edge is exclusive: the point belongs to the monitor that starts there.
        { "right edge, next monitor", side_by_side, 1920, 10, right },
        // Beyond every monitor, 1 pixel right of the last one's edge: nearest by dx = 1.
        { "past the last edge", side_by_side, 3840, 10, right },
        { "below all, nearest", side_by_side, -500, 1500, left },
        { "single monitor, outside", only, 5000, -5000, g_primary },
        { "single monitor, right edge", only, 1920, 10, g_primary },
        // In the gap between y = 1080 and 2001, y = 1540 is 461 pixels from both; the first listed wins.
        { "tie keeps the first", above_below, 10, 1540, g_primary },
        { "tie keeps the first, other order", below_above, 10, 1540, far },
        { "strictly nearer wins", above_below, 10, 1541, far },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(monitor_at(c.list, c.x, c.y), c.expect);
    }
}

TEST(MonitorAt, NoMonitorGivesAFullHdDefault)
{
    MonitorInfo const m = monitor_at({}, 5, 5);
    EXPECT_EQ(m.monitor, (ScreenRect { 0, 0, 1920, 1080 }));
    EXPECT_EQ(m.work, (ScreenRect { 0, 0, 1920, 1080 }));
    EXPECT_EQ(m.scale, 1.0f);
}

TEST(ListMonitors, ReportsTheDisplayWithItsWorkAreaAndScale)
{
    auto const monitors = list_monitors();
    ASSERT_FALSE(monitors.empty());
    for (auto const& m : monitors) {
        EXPECT_LT(m.monitor.x0, m.monitor.x1);
        EXPECT_LT(m.monitor.y0, m.monitor.y1);
        EXPECT_GE(m.work.x0, m.monitor.x0);
        EXPECT_GE(m.work.y0, m.monitor.y0);
        EXPECT_LE(m.work.x1, m.monitor.x1);
        EXPECT_LE(m.work.y1, m.monitor.y1);
        EXPECT_GE(m.scale, 1.0f);
    }
}

TEST(PopupPixels, RoundHalfAwayFromZeroAndSaturate)
{
    struct {
        double in;
        int32_t round;
        int32_t ceil;
    } const cases[] = {
        { 2.5, 3, 3 },
        { -2.5, -3, -2 },
        { 2.4999, 2, 3 },
        { 1.0, 1, 1 },
        { -0.5, -1, 0 },
        { std::nan(""), 0, 0 },
        { 1e20, g_int_max, g_int_max },
        { -1e20, g_int_min, g_int_min },
        { std::numeric_limits<double>::infinity(), g_int_max, g_int_max },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(round_to_pixels(c.in), c.round);
        EXPECT_EQ(ceil_to_pixels(c.in), c.ceil);
    }
}

struct PlacementCase {
    char const* name;
    PlacementAnchor anchor;
    Size size;
    std::optional<PopupPlacement> expect;
    MonitorInfo on = g_primary;
    std::optional<ScreenRect> follow = std::nullopt;
};

void check(std::span<PlacementCase const> cases)
{
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compute_popup_rect(c.anchor, c.on, c.follow, c.size), c.expect);
    }
}

// The work area of g_primary is (0, 0, 1920, 1040).
TEST(PopupPlacement, PointAnchorOpensAfterThePointOrFlipsBeforeIt)
{
    MonitorInfo const scaled = monitor({ 1920, 0, 3840, 1080 }, 1.5f);
    MonitorInfo const left_of_primary = monitor({ -1920, 0, 0, 1080 });
    PlacementCase const cases[] = {
        { "fits right and below", PointAnchor { 100, 100 }, { 300, 200 }, PopupPlacement { { 100, 100, 400, 300 } } },
        { "100 px from the right edge opens left", PointAnchor { 1820, 100 }, { 300, 200 },
            PopupPlacement { { 1520, 100, 1820, 300 } } },
        { "fits neither side: against the right edge", PointAnchor { 900, 100 }, { 1500, 200 },
            PopupPlacement { { 420, 100, 1920, 300 } } },
        { "near the bottom opens upward", PointAnchor { 100, 1000 }, { 300, 200 },
            PopupPlacement { { 100, 800, 400, 1000 } } },
        { "taller than the work area sits at its top", PointAnchor { 100, 500 }, { 300, 1200 },
            PopupPlacement { { 100, 0, 400, 1200 } } },
        { "wider than the work area sits at its left", PointAnchor { 500, 100 }, { 2000, 200 },
            PopupPlacement { { 0, 100, 2000, 300 } } },
        // 200.4 x 1.5 = 300.6 rounds up to 301.
        { "content size rounds up at 150 %", PointAnchor { 1950, 50 }, { 200.4f, 100 },
            PopupPlacement { { 1950, 50, 2251, 200 } }, scaled },
        { "negative coordinates flip the same way", PointAnchor { -100, 100 }, { 300, 200 },
            PopupPlacement { { -400, 100, -100, 300 } }, left_of_primary },
        { "content beyond the pixel range does not wrap", PointAnchor { 0, 0 }, { 1e12f, 10 },
            PopupPlacement { { 0, 0, g_int_max, 10 } } },
        { "NaN size is empty", PointAnchor { 10, 10 }, { std::nanf(""), 10 }, PopupPlacement { { 10, 10, 10, 20 } } },
    };
    check(cases);
}

TEST(PopupPlacement, FollowedRectangleTakesOverFromThePoint)
{
    PointAnchor const anchor { 5, 5 };
    PlacementCase const cases[] = {
        { "at the top-left corner", anchor, { 300, 200 }, PopupPlacement { { 500, 500, 800, 700 } }, g_primary,
            ScreenRect { 500, 500, 560, 540 } },
        { "near the right edge it ends at the right corner", anchor, { 300, 200 },
            PopupPlacement { { 1560, 100, 1860, 300 } }, g_primary, ScreenRect { 1800, 100, 1860, 140 } },
        { "near the bottom it ends at the bottom corner", anchor, { 300, 200 },
            PopupPlacement { { 100, 790, 400, 990 } }, g_primary, ScreenRect { 100, 950, 160, 990 } },
        { "off the left edge it is pulled in", anchor, { 300, 200 }, PopupPlacement { { 0, 100, 300, 300 } }, g_primary,
            ScreenRect { -50, 100, 10, 140 } },
        { "larger than the work area sits at its top-left", anchor, { 2000, 1100 },
            PopupPlacement { { 0, 0, 2000, 1100 } }, g_primary, ScreenRect { 100, 100, 160, 140 } },
    };
    check(cases);
}

TEST(PopupPlacement, RectAnchorOpensBelowOrAboveWithAGap)
{
    MonitorInfo const scaled = monitor({ 0, 0, 1920, 1080 }, 1.25f);
    PlacementCase const cases[] = {
        { "below, 4 px under the rectangle", RectAnchor { false, { 100, 100, 400, 130 } }, { 300, 200 },
            PopupPlacement { { 100, 134, 400, 334 } } },
        { "near the bottom: above, 4 px over it", RectAnchor { false, { 100, 900, 400, 930 } }, { 300, 200 },
            PopupPlacement { { 100, 696, 400, 896 } } },
        { "fits neither: pushed in from the bottom", RectAnchor { false, { 100, 500, 400, 530 } }, { 300, 1000 },
            PopupPlacement { { 100, 40, 400, 1040 } } },
        { "taller than the work area: at its top", RectAnchor { false, { 100, 500, 400, 530 } }, { 300, 1500 },
            PopupPlacement { { 100, 0, 400, 1500 } } },
        { "right edges line up", RectAnchor { true, { 1000, 100, 1200, 130 } }, { 300, 200 },
            PopupPlacement { { 900, 134, 1200, 334 } } },
        { "right-aligned near the left edge is pulled in", RectAnchor { true, { 10, 100, 200, 130 } }, { 300, 200 },
            PopupPlacement { { 0, 134, 300, 334 } } },
        { "left-aligned near the right edge is pulled in", RectAnchor { false, { 1800, 100, 1900, 130 } }, { 300, 200 },
            PopupPlacement { { 1620, 134, 1920, 334 } } },
        // The gap is round(4 x 1.25) = 5 and the content 375 x 250.
        { "gap and size scale at 125 %", RectAnchor { false, { 100, 100, 400, 130 } }, { 300, 200 },
            PopupPlacement { { 100, 135, 475, 385 } }, scaled },
    };
    check(cases);
}

TEST(PopupPlacement, SubmenuOpensBesideItsParentOnTheParentsSide)
{
    // A parent menu 300 x 300 at (1000, 100), its window 28 px wider on each side and 20 px taller
    // at the top; the row sits 50 px down the parent window.
    SubmenuParent const parent { { 1000, 100, 1300, 400 }, { 972, 80, 1328, 436 }, false, 1 };
    auto at = [&](ScreenRect placed, bool opened_left) {
        SubmenuParent p = parent;
        p.placed = placed;
        p.opened_left = opened_left;
        return SubmenuAnchor { p, 50.0f, 0 };
    };
    SubmenuParent scaled_parent = parent;
    scaled_parent.scale = 1.5f;
    MonitorInfo const scaled = monitor({ 0, 0, 1920, 1080 }, 1.5f);

    PlacementCase const cases[] = {
        // Overlapping the parent by 2 px; y = window top 80 + row 50.
        { "right of the parent", at(parent.placed, false), { 200, 300 },
            PopupPlacement { { 1298, 130, 1498, 430 }, false } },
        { "a parent that opened left: left again though right fits", at(parent.placed, true), { 200, 300 },
            PopupPlacement { { 802, 130, 1002, 430 }, true } },
        { "no room on the right: left", at({ 1700, 100, 1900, 400 }, false), { 200, 300 },
            PopupPlacement { { 1502, 130, 1702, 430 }, true } },
        { "opened left but no room there: right", at({ 100, 100, 400, 400 }, true), { 200, 300 },
            PopupPlacement { { 398, 130, 598, 430 }, false } },
        // Neither side fits a 1000 px submenu: the side with more room wins (800 vs 820 px).
        { "neither fits, more room right", at({ 800, 100, 1100, 400 }, true), { 1000, 300 },
            PopupPlacement { { 920, 130, 1920, 430 }, false } },
        { "neither fits, more room left", at({ 820, 100, 1120, 400 }, false), { 1000, 300 },
            PopupPlacement { { 0, 130, 1000, 430 }, true } },
        { "neither fits, a tie goes right", at({ 810, 100, 1110, 400 }, true), { 1000, 300 },
            PopupPlacement { { 920, 130, 1920, 430 }, false } },
        { "a row near the bottom is pulled up", SubmenuAnchor { parent, 900.0f, 0 }, { 200, 300 },
            PopupPlacement { { 1298, 740, 1498, 1040 }, false } },
        // Overlap round(3) = 3; y = 80 + round(40 x 1.5) - round(5 x 1.5 = 7.5 -> 8).
        { "raised by its offset at 150 %", SubmenuAnchor { scaled_parent, 40.0f, 5.0f }, { 200, 300 },
            PopupPlacement { { 1297, 132, 1597, 582 }, false }, scaled },
        { "parent gone", SubmenuAnchor { std::nullopt, 50.0f, 0 }, { 200, 300 }, std::nullopt },
        { "row without a position", SubmenuAnchor { parent, std::nullopt, 0 }, { 200, 300 }, std::nullopt },
    };
    check(cases);
}

TEST(PopupPlacement, OpensUpwardWhenTheFirstPlacementWentAbove)
{
    struct {
        char const* name;
        PlacementAnchor anchor;
        ScreenRect placed;
        bool expect;
    } const cases[] = {
        { "point, below", PointAnchor { 100, 100 }, { 100, 100, 400, 300 }, false },
        { "point, flipped above", PointAnchor { 100, 1000 }, { 100, 800, 400, 1000 }, true },
        // Pushed up from the bottom but still centred below the point.
        { "point, centre below", PointAnchor { 100, 500 }, { 100, 400, 400, 700 }, false },
        { "point, centre on the point", PointAnchor { 100, 500 }, { 100, 400, 400, 600 }, false },
        { "rect, below", RectAnchor { false, { 100, 900, 400, 930 } }, { 100, 934, 400, 1000 }, false },
        { "rect, above", RectAnchor { false, { 100, 900, 400, 930 } }, { 100, 696, 400, 896 }, true },
        { "rect, touching from above", RectAnchor { false, { 100, 900, 400, 930 } }, { 100, 700, 400, 900 }, true },
        { "submenu never", SubmenuAnchor {}, { 0, 0, 10, 10 }, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(popup_opens_upward(c.anchor, c.placed), c.expect);
    }
}

TEST(PopupPlacement, AnchorsFindTheirMonitorByOnePoint)
{
    EXPECT_EQ(anchor_probe_point(PointAnchor { -5, 7 }), (ScreenPoint { -5, 7 }));
    EXPECT_EQ(anchor_probe_point(RectAnchor { false, { 100, 200, 400, 301 } }), (ScreenPoint { 100, 250 }));
    // The right edge is exclusive, so a right-aligned rectangle ending at a monitor's edge still
    // finds that monitor.
    EXPECT_EQ(anchor_probe_point(RectAnchor { true, { 100, 200, 1920, 301 } }), (ScreenPoint { 1919, 250 }));
    EXPECT_EQ(anchor_probe_point(RectAnchor { false, { 0, g_int_max - 1, 10, g_int_max } }),
        (ScreenPoint { 0, g_int_max - 1 }));
}

TEST(PopupWindow, MarginsScaleSideBySide)
{
    struct {
        float scale;
        Edges<int32_t> expect;
    } const cases[] = {
        { 1.0f, { .top = 20, .right = 28, .bottom = 36, .left = 28 } },
        { 1.25f, { .top = 25, .right = 35, .bottom = 45, .left = 35 } },
        { 1.5f, { .top = 30, .right = 42, .bottom = 54, .left = 42 } },
        // 30.8, 22 and 39.6, each rounded on its own.
        { 1.1f, { .top = 22, .right = 31, .bottom = 40, .left = 31 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(popup_margins_in_pixels(c.scale), c.expect);
    }
}

TEST(PopupWindow, WindowAndContentRegionSurroundThePlacedContent)
{
    ScreenRect const placed { 1000, 500, 1300, 800 };
    ScreenRect const window = popup_window_rect(placed, 1.5f);
    EXPECT_EQ(window, (ScreenRect { 958, 470, 1342, 854 }));
    EXPECT_EQ(popup_content_region(placed, window, 1.5f), (ScreenRect { 42, 30, 342, 330 }));

    // Following a rectangle moves the window with the content and keeps its size.
    EXPECT_EQ(shift_popup_window(window, placed, { 1010, 480, 1310, 780 }), (ScreenRect { 968, 450, 1352, 834 }));
    EXPECT_EQ(shift_popup_window(window, std::nullopt, { 1010, 480, 1310, 780 }), window);
}

TEST(PopupWindow, ContentIsLaidOutWithinTheWorkArea)
{
    // 1040 pixels of work area less 20 + 36 of margins; at 150 % the same in logical pixels.
    EXPECT_EQ(popup_content_max_height(g_primary), 984.0f);
    EXPECT_EQ(popup_content_max_height(monitor({ 0, 0, 2880, 1600 }, 1.5f)), 984.0f);

    // Opened over the work area of the monitor right of a parent at (100, 50), at most 640 wide.
    EXPECT_EQ(popup_initial_bounds(monitor({ 1920, 0, 3840, 1080 }), { 100, 50 }, 1),
        (Bounds { { 1820, -50 }, { 640, 1040 } }));
    // The origin is in the parent's logical pixels, the size in the monitor's.
    EXPECT_EQ(popup_initial_bounds(monitor({ 0, 0, 1000, 1040 }, 2), { 10, 20 }, 1.25f),
        (Bounds { { -10, -20 }, { 500, 500 } }));
}

TEST(PopupWindow, APressBesideTheContentMapsIntoTheParent)
{
    ScreenRect const window { 958, 470, 1342, 854 };
    Size const viewport { 1280, 800 };
    struct {
        char const* name;
        Point position;
        Point parent_origin;
        float parent_scale;
        std::optional<Point> expect;
    } const cases[] = {
        // (10, 20) x 1.5 + (958, 470) = (973, 500) on the screen.
        { "inside the parent", { 10, 20 }, { 100, 50 }, 1, Point { 873, 450 } },
        { "parent at 200 %", { 10, 20 }, { 100, 50 }, 2, Point { 386.5f, 200 } },
        { "left of the parent", { 10, 20 }, { 1000, 50 }, 1, std::nullopt },
        { "on the parent's right edge", { 10, 20 }, { -307, 50 }, 1, std::nullopt },
        { "just inside the right edge", { 10, 20 }, { -306, 50 }, 1, Point { 1279, 450 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(popup_point_in_parent(c.position, 1.5f, window, c.parent_origin, c.parent_scale, viewport), c.expect);
    }
}

} // namespace
} // namespace vumo::gui
