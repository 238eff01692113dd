// What a window draws over its tree: deferred elements by priority (paint order, hit testing,
// clips, keys), anchored boxes kept inside the window, tooltips on the fake clock, listeners for
// the whole window, and elements that block the mouse from what lies beneath them.

#include "gui/element/anchored.h"
#include "gui/element/deferred.h"
#include "gui/element/div.h"
#include "gui/keys/app_keymap.h"
#include "gui/test/test_app.h"
#include "gui/test/test_window.h"
#include "gui/tests/printers.h"
#include "gui/tests/test_actions.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vumo::gui {
namespace {

using namespace std::chrono_literals;
using Log = std::vector<std::string>;
using test::TestApp;
using test::TestWindow;

Bounds at(float x, float y, float w, float h) { return { { x, y }, { w, h } }; }

// Boxes are told apart in the scene by their colour: shade n is blue n / 255.
Hsla shade(uint32_t n) { return rgb(n); }

// The quads of the frame on screen in paint order, named by their shade, with their clips.
struct Painted {
    std::string name;
    Bounds bounds;
    Bounds clip;
    friend bool operator==(Painted const&, Painted const&) = default;
};

std::vector<Painted> painted(TestWindow const& w, std::vector<std::string> const& names)
{
    std::vector<Painted> out;
    for (auto const& p : w.renderer().scene().primitives()) {
        auto const* quad = std::get_if<Quad>(&p.item);
        if (!quad)
            continue;
        auto const n = static_cast<size_t>(std::lround(quad->background.b * 255));
        out.push_back({ n < names.size() ? names[n] : fmt::format("#{}", n), quad->bounds, p.clip.bounds });
    }
    return out;
}

WindowOptions small_window() { return WindowOptions { { 400, 300 } }; }

// ---- Deferred drawing

//   root
//     a (0,0 200x100)           defers "high" (priority 2), which defers "inner" (priority 0)
//     clip (0,100 100x50)       clips its content; defers "low" (priority 1), 150 wide
//     c (0,150 300x100)         drawn in the tree after both
//
// "high" and "low" are placed absolutely so that they reach over c.
class DeferredTest : public ::testing::Test {
protected:
    DeferredTest()
    {
        window = std::make_unique<TestWindow>(
            app, [this](Window&, App&) { return render(); }, small_window());
    }

    Div clickable(char const* id, uint32_t color)
    {
        return div().id(id).bg(shade(color)).on_click([this, id](ClickEvent const&, Window&, App&) {
            log.push_back(id);
        });
    }

    AnyElement render()
    {
        auto high_box = clickable("high", 4).absolute().top(px(120)).left(px(150)).w(px(100)).h(px(100)).child(
            deferred(clickable("inner", 5).absolute().top(px(10)).left(px(10)).w(px(20)).h(px(20))).priority(0));
        Div high = high_blocks ? std::move(high_box).occlude() : std::move(high_box);
        return into_any_element(
            div()
                .id("root")
                .size_full()
                .bg(shade(1))
                .child(div().id("a").relative().w(px(200)).h(px(100)).bg(shade(2)).child(
                    deferred(std::move(high)).priority(2)))
                .child(div().id("clip").relative().w(px(100)).h(px(50)).overflow_hidden().bg(shade(3)).child(
                    deferred(clickable("low", 6).absolute().top(px(20)).left(px(0)).w(px(150)).h(px(60))).priority(1)))
                .child(clickable("c", 7).w(px(300)).h(px(100))));
    }

    TestApp app;
    std::unique_ptr<TestWindow> window;
    bool high_blocks = false;
    Log log;
    std::vector<std::string> const names { "", "root", "a", "clip", "high", "inner", "low", "c" };
};

TEST_F(DeferredTest, DrawnAfterTheTreeByPriorityAndOutsideTheClipsAroundThem)
{
    Bounds const whole = at(0, 0, 400, 300);
    std::vector<Painted> const expected {
        { "root", whole, whole },
        { "a", at(0, 0, 200, 100), whole },
        { "clip", at(0, 100, 100, 50), whole },
        { "c", at(0, 150, 300, 100), whole },
        // Laid out where they stand, drawn above everything, lower priority first.
        { "low", at(0, 120, 150, 60), whole },
        { "high", at(150, 120, 100, 100), whole },
        // Deferred inside a deferred element: above it, whatever its priority.
        { "inner", at(160, 130, 20, 20), whole },
    };
    EXPECT_EQ(painted(*window, names), expected);

    // Element ids nest as they stand in the tree.
    EXPECT_TRUE(window->find("a", "high", "inner"));
    EXPECT_TRUE(window->find("clip", "low"));
}

TEST_F(DeferredTest, HitTestingFollowsTheOrderTheyAreDrawnIn)
{
    struct {
        char const* name;
        bool high_blocks;
        Point point;
        Log clicked;
    } const cases[] = {
        // Overlays lie on top, but without blocking the mouse, the elements beneath take it too.
        { "low over c", false, { 50, 170 }, { "low", "c" } },
        { "high over c", false, { 200, 200 }, { "high", "c" } },
        { "inner over high", false, { 165, 135 }, { "inner", "high" } },
        // An overlay that blocks the mouse hides what lies beneath; the overlays above it still
        // take the mouse.
        { "blocking high over c", true, { 200, 200 }, { "high" } },
        { "inner over blocking high", true, { 165, 135 }, { "inner", "high" } },
        { "c beside blocking high", true, { 100, 200 }, { "c" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        high_blocks = c.high_blocks;
        window->window().refresh();
        window->settle();
        log.clear();
        window->simulate_click_at(c.point);
        // Listeners of one kind run front to back.
        EXPECT_EQ(log, c.clicked);
    }
}

TEST(Deferred, KeysTravelThroughTheElementsAroundItsPlace)
{
    using namespace test_actions;
    TestApp app;
    bind_keys(app, { bind_key<explorer::SelectNext>("down", "Explorer") });
    FocusHandle item;
    Log log;
    TestWindow w(
        app,
        [&](Window&, App&) {
            return into_any_element(
                div()
                    .id("pane")
                    .key_context("Explorer")
                    .size_full()
                    .on_action<explorer::SelectNext>([&](auto const&, Window&, App&) { log.push_back("pane"); })
                    .child(div().id("toolbar").h(px(20)).child(
                        deferred(div().id("menu").absolute().top(px(100)).w(px(50)).h(px(50)).child(
                            div().id("item").track_focus(item).size_full())))));
        },
        small_window());
    ASSERT_TRUE(w.simulate_click("menu", "item"));
    EXPECT_EQ(w.focused_id(), "item");
    ASSERT_TRUE(w.simulate_keystrokes("down"));
    EXPECT_EQ(log, Log { "pane" });
}

// ---- Anchored boxes

TEST(AnchorBox, PlacedByACornerAndKeptInsideTheWindow)
{
    Size const viewport { 400, 300 };
    Size const menu { 100, 80 };
    struct {
        char const* name;
        Point position;
        Corner corner;
        Size size;
        std::optional<float> margin;
        Bounds expected;
    } const cases[] = {
        { "top left", { 50, 40 }, Corner::TopLeft, menu, 8, at(50, 40, 100, 80) },
        { "top right", { 250, 40 }, Corner::TopRight, menu, 8, at(150, 40, 100, 80) },
        { "bottom left", { 50, 200 }, Corner::BottomLeft, menu, 8, at(50, 120, 100, 80) },
        { "bottom right", { 250, 200 }, Corner::BottomRight, menu, 8, at(150, 120, 100, 80) },
        { "past the right edge", { 350, 40 }, Corner::TopLeft, menu, 8, at(292, 40, 100, 80) },
        { "past the bottom edge", { 50, 250 }, Corner::TopLeft, menu, 8, at(50, 212, 100, 80) },
        { "past the left and top", { 60, 50 }, Corner::BottomRight, menu, 8, at(8, 8, 100, 80) },
        { "exactly at the margin", { 292, 212 }, Corner::TopLeft, menu, 8, at(292, 212, 100, 80) },
        { "no margin asked: left as placed", { 350, 250 }, Corner::TopLeft, menu, std::nullopt, at(350, 250, 100, 80) },
        { "margin 0", { 350, 250 }, Corner::TopLeft, menu, 0, at(300, 220, 100, 80) },
        // Too large for the window: its start shows.
        { "wider than the window", { 100, 40 }, Corner::TopLeft, { 500, 80 }, 8, at(8, 40, 500, 80) },
        { "taller than the window", { 100, 40 }, Corner::TopLeft, { 100, 400 }, 8, at(100, 8, 100, 400) },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(anchor_box(c.position, c.corner, c.size, c.margin, viewport), c.expected);
    }
}

TEST(Anchored, LaysOutItsContentApartAndPlacesItInsideTheWindow)
{
    TestApp app;
    std::optional<Point> position;
    Corner corner = Corner::TopLeft;
    ScrollHandle scroll;
    TestWindow w(
        app,
        [&](Window&, App&) {
            auto placed = anchored().corner(corner).snap_inside_window(8).child(
                div().id("menu").flex().child(div().w(px(120)).h(px(30))).child(div().w(px(40)).h(px(50))));
            Anchored box = position ? std::move(placed).position(*position) : std::move(placed);
            return into_any_element(div().id("root").size_full().child(
                div()
                    .id("list")
                    .h(px(200))
                    .overflow_y_scroll()
                    .track_scroll(scroll)
                    .child(div().h(px(60)))
                    // A narrow parent does not squeeze the content.
                    .child(div().id("slot").ml(px(30)).w(px(10)).h(px(10)).child(deferred(std::move(box))))
                    .child(div().h(px(400)))));
        },
        small_window());
    struct {
        char const* name;
        std::optional<Point> position;
        Corner corner;
        Point scroll;
        Bounds expected;
    } const cases[] = {
        { "at its own place", std::nullopt, Corner::TopLeft, {}, at(30, 60, 160, 50) },
        { "at its own place, scrolled", std::nullopt, Corner::TopLeft, { 0, -20 }, at(30, 40, 160, 50) },
        { "by its top right corner", std::nullopt, Corner::TopRight, {}, at(8, 60, 160, 50) },
        { "at a window point", Point { 100, 100 }, Corner::TopLeft, {}, at(100, 100, 160, 50) },
        { "at a window point, scrolled", Point { 100, 100 }, Corner::TopLeft, { 0, -20 }, at(100, 100, 160, 50) },
        { "near the bottom right", Point { 390, 290 }, Corner::TopLeft, {}, at(232, 242, 160, 50) },
        { "above a point", Point { 200, 100 }, Corner::BottomLeft, {}, at(200, 50, 160, 50) },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        position = c.position;
        corner = c.corner;
        scroll.state().offset = c.scroll;
        w.window().refresh();
        w.settle();
        auto const menu = w.find("menu");
        ASSERT_TRUE(menu) << menu.error().to_string();
        EXPECT_EQ(menu->bounds, c.expected);
    }
}

// ---- Tooltips

struct TipView {
    float width = 100;

    AnyElement render(Window&, Context<TipView>&)
    {
        return into_any_element(div().id("tip").w(px(width)).h(px(30)).bg(shade(9)));
    }
};

//   root 400x300
//     button (10,10 100x40)      tooltip "button"
//       badge (80,10 30x20)      tooltip "badge", on top of the button
//     edge (300,250 100x50)      tooltip 200 wide, at the bottom right corner
//     list (10,100 100x100)      scrolls; its row has a tooltip
//     cover                      optional: blocks the mouse over the button
class TooltipTest : public ::testing::Test {
protected:
    TooltipTest()
    {
        window = std::make_unique<TestWindow>(
            app, [this](Window&, App&) { return render(); }, small_window());
    }

    auto builder(std::string name, float width = 100)
    {
        return [this, name, width](Window&, App& a) {
            built.push_back(name);
            return AnyView(a.make<TipView>([width](Context<TipView>&) { return TipView { width }; }));
        };
    }

    AnyElement render()
    {
        auto tree
            = div()
                  .id("root")
                  .size_full()
                  .child(div()
                             .id("button")
                             .absolute()
                             .top(px(10))
                             .left(px(10))
                             .w(px(100))
                             .h(px(40))
                             .tooltip(builder("button"))
                             .child(div().id("badge").absolute().top(px(0)).left(px(70)).w(px(30)).h(px(20)).tooltip(
                                 builder("badge"))))
                  .child(div().id("edge").absolute().top(px(250)).left(px(300)).w(px(100)).h(px(50)).tooltip(
                      builder("edge", 200)))
                  .child(div()
                             .id("list")
                             .absolute()
                             .top(px(100))
                             .left(px(10))
                             .w(px(100))
                             .h(px(100))
                             .overflow_y_scroll()
                             .child(div().id("row").h(px(300)).tooltip(builder("row"))));
        if (covered)
            return into_any_element(
                std::move(tree).child(deferred(div().id("cover").absolute().inset(px(0)).occlude())));
        return into_any_element(std::move(tree));
    }

    void wait(Duration d)
    {
        app.advance_clock(d);
        window->settle();
    }
    std::optional<Bounds> tip() const
    {
        auto const found = window->find("tip");
        return found ? std::optional<Bounds>(found->bounds) : std::nullopt;
    }
    Log take_built() { return std::exchange(built, {}); }

    TestApp app;
    std::unique_ptr<TestWindow> window;
    bool covered = false;
    Log built;
};

TEST_F(TooltipTest, ShowsAfterTheDelayOnePixelBelowThePointerAndStaysPut)
{
    auto& w = *window;
    w.simulate_mouse_move({ 30, 20 });
    wait(g_tooltip_delay - 1ms);
    EXPECT_FALSE(tip());
    EXPECT_EQ(take_built(), Log {});

    wait(1ms);
    EXPECT_EQ(take_built(), Log { "button" });
    EXPECT_EQ(tip(), at(30, 21, 100, 30));
    EXPECT_EQ(w.window().tooltip_owner(), w.find("button")->parent.child(ElementId("button")));
    // Drawn over everything, in the last quads.
    ASSERT_FALSE(w.renderer().scene().all<Quad>().empty());
    EXPECT_EQ(w.renderer().scene().all<Quad>().back()->bounds, at(30, 21, 100, 30));

    // Moving over the element keeps it where it appeared, built once.
    w.simulate_mouse_move({ 50, 30 });
    wait(2 * g_tooltip_delay);
    EXPECT_EQ(tip(), at(30, 21, 100, 30));
    EXPECT_EQ(take_built(), Log {});

    // Onto the badge on top: the button's tooltip goes, the badge's comes after its own delay.
    w.simulate_mouse_move({ 90, 15 });
    EXPECT_FALSE(tip());
    wait(g_tooltip_delay);
    EXPECT_EQ(take_built(), Log { "badge" });
    EXPECT_EQ(tip(), at(90, 16, 100, 30));
}

TEST_F(TooltipTest, KeptInsideTheWindowAndAboveThePointerAtTheBottom)
{
    window->simulate_mouse_move({ 350, 280 });
    wait(g_tooltip_delay);
    EXPECT_EQ(tip(), at(200, 250, 200, 30));
}

TEST_F(TooltipTest, HiddenOnLeavePressScrollAndExit)
{
    auto& w = *window;
    struct {
        char const* name;
        Point rest; // where the pointer rests until the tooltip shows
        std::function<void()> act;
        bool hidden_at_once;
        // Resting a delay longer near the same place afterwards.
        bool shows_again;
    } const cases[] = {
        { "leave", { 30, 20 },
            [&] {
                w.simulate_mouse_move({ 200, 20 });
            },
            true, true },
        // After a press, none until the pointer has left the element.
        { "press", { 30, 20 },
            [&] {
                w.simulate_click_at({ 30, 20 });
            },
            true, false },
        { "scroll", { 30, 150 },
            [&] {
                w.simulate_scroll_at({ 30, 150 }, ScrollDelta::lines(0, -1));
            },
            true, true },
        { "pointer out of the window", { 30, 20 }, [&] { w.send(MouseExitedEvent {}); }, true, true },
        { "a move inside", { 30, 20 },
            [&] {
                w.simulate_mouse_move({ 40, 30 });
            },
            false, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        w.simulate_mouse_move({ 200, 150 });
        w.simulate_mouse_move(c.rest);
        wait(g_tooltip_delay);
        ASSERT_TRUE(tip());
        c.act();
        EXPECT_EQ(!tip(), c.hidden_at_once);
        if (!c.hidden_at_once)
            continue;
        w.simulate_mouse_move(c.rest + Point { 1, 1 });
        wait(g_tooltip_delay);
        EXPECT_EQ(tip().has_value(), c.shows_again);
    }

    // A press ends the wait too; leaving and coming back starts a new one.
    w.simulate_mouse_move({ 200, 150 });
    w.simulate_mouse_move({ 30, 20 });
    w.simulate_click_at({ 30, 20 });
    wait(2 * g_tooltip_delay);
    EXPECT_FALSE(tip());
    w.simulate_mouse_move({ 200, 150 });
    w.simulate_mouse_move({ 30, 20 });
    wait(g_tooltip_delay);
    EXPECT_TRUE(tip());
}

TEST_F(TooltipTest, LeavingBeforeTheDelayShowsNothing)
{
    auto& w = *window;
    w.simulate_mouse_move({ 30, 20 });
    wait(g_tooltip_delay / 2);
    w.simulate_mouse_move({ 200, 20 });
    wait(g_tooltip_delay / 2);
    // Back for half the delay: the wait starts anew.
    w.simulate_mouse_move({ 30, 20 });
    wait(g_tooltip_delay / 2);
    EXPECT_FALSE(tip());
    EXPECT_EQ(take_built(), Log {});
    wait(g_tooltip_delay / 2);
    EXPECT_TRUE(tip());
}

TEST_F(TooltipTest, AnElementThatBlocksTheMouseHidesTooltipsBeneathIt)
{
    auto& w = *window;
    w.simulate_mouse_move({ 30, 20 });
    wait(g_tooltip_delay);
    ASSERT_TRUE(tip());
    // The cover comes over the button: the tooltip goes with the next frame, without a move.
    covered = true;
    w.window().refresh();
    w.settle();
    EXPECT_FALSE(tip());
    w.simulate_mouse_move({ 40, 20 });
    wait(2 * g_tooltip_delay);
    EXPECT_FALSE(tip());
    EXPECT_EQ(take_built(), Log { "button" });
}

// ---- Listeners for the whole window, and blocking the mouse

// A handle that, while dragged, hears moves and releases anywhere in the window (over a cover
// that blocks the mouse too); it stops hearing them in the frame after the drag ends.
TEST(WindowListeners, HearTheWholeWindowForTheFramesTheyAreRegisteredIn)
{
    TestApp app;
    bool dragging = false;
    Log log;
    TestWindow w(
        app,
        [&](Window&, App&) {
            auto idle = div().id("handle").absolute().left(px(100)).w(px(6)).h(px(300)).on_mouse_down(
                MouseButton::Left, [&](MouseDownEvent const&, Window& win, App&) {
                    dragging = true;
                    win.refresh();
                });
            Div handle = !dragging ? std::move(idle)
                                   : std::move(idle)
                                         .on_window_mouse_move([&](MouseMoveEvent const& e, Window&, App&) {
                                             log.push_back(fmt::format("move {}", e.position.x));
                                         })
                                         .on_window_mouse_up([&](MouseUpEvent const& e, Window& win, App&) {
                                             log.push_back(fmt::format("up {}", e.position.x));
                                             dragging = false;
                                             win.refresh();
                                         });
            return into_any_element(
                div()
                    .id("root")
                    .size_full()
                    .child(std::move(handle))
                    .child(deferred(div().id("cover").absolute().left(px(200)).w(px(100)).h(px(300)).occlude())));
        },
        small_window());
    w.simulate_mouse_move({ 150, 10 });
    EXPECT_EQ(log, Log {});
    w.send(MouseMoveEvent { { 102, 10 } });
    w.send(MouseDownEvent { MouseButton::Left, { 102, 10 } });
    for (float x : { 150.0f, 250.0f, -20.0f })
        w.send(MouseMoveEvent { { x, 10 }, {}, MouseButton::Left });
    w.send(MouseUpEvent { MouseButton::Left, { 250, 10 } });
    w.send(MouseMoveEvent { { 120, 10 } });
    w.send(MouseUpEvent { MouseButton::Left, { 120, 10 } });
    EXPECT_EQ(log, (Log { "move 150", "move 250", "move -20", "up 250" }));
}

// Over a list that scrolls, rows that hover and click: a cover that blocks the mouse hides them
// from hover, press and the wheel; one that does not, hides nothing.
TEST(BlockingTheMouse, HidesWhatLiesBeneathFromHoverPressAndTheWheel)
{
    for (bool const blocks : { false, true }) {
        SCOPED_TRACE(blocks ? "blocking" : "not blocking");
        TestApp app;
        Log log;
        ScrollHandle scroll;
        TestWindow w(
            app,
            [&](Window&, App&) {
                std::vector<Div> rows;
                for (int i = 0; i < 10; ++i)
                    rows.push_back(div()
                                       .id({ "row", static_cast<uint64_t>(i) })
                                       .h(px(40))
                                       .hover([](StyleBuilder& s) { s.bg(shade(1)); })
                                       .on_click([&log, i](ClickEvent const&, Window&, App&) {
                                           log.push_back(fmt::format("row {}", i));
                                       }));
                auto box = div().id("cover").absolute().top(px(0)).left(px(0)).w(px(200)).h(px(100));
                Div cover = blocks ? std::move(box).occlude() : std::move(box);
                return into_any_element(
                    div()
                        .id("root")
                        .size_full()
                        .child(div().id("list").h(px(200)).overflow_y_scroll().track_scroll(scroll).children(
                            std::move(rows)))
                        .child(deferred(std::move(cover))));
            },
            small_window());
        Point const under { 50, 50 };
        w.simulate_mouse_move(under);
        EXPECT_EQ(w.is_hovered("row#1"), !blocks);
        w.simulate_click_at(under);
        EXPECT_EQ(log, blocks ? Log {} : Log { "row 1" });
        w.simulate_scroll_at(under, ScrollDelta::lines(0, -1));
        EXPECT_EQ(scroll.offset().y, blocks ? 0 : -g_scroll_line_height);
        // Beside the cover, the list takes the mouse either way.
        w.simulate_scroll_at({ 50, 150 }, ScrollDelta::lines(0, -1));
        EXPECT_EQ(scroll.offset().y, (blocks ? -1 : -2) * g_scroll_line_height);
        EXPECT_TRUE(w.is_hovered("list"));
    }
}

} // namespace
} // namespace vumo::gui
