// Overlay scroll bars: thumb size and place, the fade on the fake clock, dragging and paging.

#include "ui/overlay_scrollbar.h"

#include "gui/element/div.h"
#include "gui/element/text.h"
#include "gui/scene/scene.h"
#include "gui/test/test_app.h"
#include "gui/test/test_window.h"
#include "ui/motion/motion.h"
#include "ui/tests/gallery.h"
#include "ui/tests/pixel_checks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vumo::ui {
namespace {

using namespace std::chrono_literals;
using gui::Point;

struct FlagsGuard {
    FlagsGuard(bool motion, bool always)
    {
        set_animations_enabled(motion);
        set_always_show_scrollbars(always);
    }
    ~FlagsGuard()
    {
        set_animations_enabled(true);
        set_always_show_scrollbars(false);
    }
};

// A 200 by 100 area at the window's top left, scrolled along one axis over `content` pixels,
// with its bar laid over it. Clicks on the content are counted.
struct ScrolledFixture {
    explicit ScrolledFixture(float content, Axis axis = Axis::Vertical, bool motion = true, bool always = false)
        : flags(motion, always)
        , content(content)
        , axis(axis)
        , window(
              app, [this](gui::Window&, gui::App&) { return view(); }, options())
    {
    }

    static gui::WindowOptions options()
    {
        gui::WindowOptions o;
        o.viewport = { 300, 200 };
        return o;
    }

    gui::AnyElement view()
    {
        auto list = gui::div().id("list").size_full().track_scroll(handle).on_click(
            [this](gui::ClickEvent const&, gui::Window&, gui::App&) { ++content_clicks; });
        if (axis == Axis::Vertical)
            std::move(list).overflow_y_scroll().child(gui::div().w_full().h(gui::px(content)).flex_none());
        else
            std::move(list).flex().overflow_x_scroll().child(gui::div().h_full().w(gui::px(content)).flex_none());
        return gui::into_any_element(gui::div().w_full().h_full().child(gui::div()
                                                                            .id("area")
                                                                            .relative()
                                                                            .w(gui::px(200))
                                                                            .h(gui::px(100))
                                                                            .child(std::move(list))
                                                                            .child(scroll_bar(handle, state, axis))));
    }

    void redraw()
    {
        window.window().refresh();
        window.settle();
    }

    // The lane and the thumb, in paint order, among the quads drawn on the bar's strip.
    struct Bar {
        std::optional<gui::Quad> lane, thumb;
    };
    Bar bar() const
    {
        std::vector<gui::Quad> quads;
        for (auto const* q : window.renderer().scene().all<gui::Quad>()) {
            float const across = axis == Axis::Vertical ? q->bounds.origin.x : q->bounds.origin.y;
            float const edge = axis == Axis::Vertical ? 200 : 100;
            if (across >= edge - 10)
                quads.push_back(*q);
        }
        EXPECT_LE(quads.size(), 2u);
        Bar b;
        if (quads.size() == 2)
            b.lane = quads[0];
        if (!quads.empty())
            b.thumb = quads.back();
        return b;
    }
    float thumb_thickness() const
    {
        auto const thumb = bar().thumb;
        EXPECT_TRUE(thumb);
        return !thumb ? -1 : axis == Axis::Vertical ? thumb->bounds.size.width : thumb->bounds.size.height;
    }

    void press(Point at) { window.send(gui::MouseDownEvent { gui::MouseButton::Left, at, {}, 1 }); }
    void drag_to(Point at) { window.send(gui::MouseMoveEvent { at, {}, gui::MouseButton::Left }); }
    void release(Point at) { window.send(gui::MouseUpEvent { gui::MouseButton::Left, at, {}, 1 }); }
    float offset() const { return axis == Axis::Vertical ? handle.offset().y : handle.offset().x; }

    FlagsGuard flags;
    test::LookGuard look;
    float content;
    Axis axis;
    gui::ScrollHandle handle;
    std::shared_ptr<ScrollbarState> state = std::make_shared<ScrollbarState>();
    int content_clicks = 0;
    gui::test::TestApp app;
    gui::test::TestWindow window;
};

TEST(OverlayScrollbar, TheThumbShowsTheViewportsShareAndPlaceWithAMinimumLength)
{
    struct Case {
        char const* name;
        Axis axis;
        float content;
        uint32_t scale;
        float offset;
        float start, length;
    } const cases[] = {
        { "a quarter, at the top", Axis::Vertical, 400, 100, 0, 0, 25 },
        { "a quarter, half way", Axis::Vertical, 400, 100, -150, 37.5f, 25 },
        { "a quarter, at the end", Axis::Vertical, 400, 100, -300, 75, 25 },
        { "a very long list", Axis::Vertical, 100000, 100, -99900, 76, 24 },
        { "a very long list at 150 %", Axis::Vertical, 100000, 150, 0, 0, 36 },
        { "across, a quarter half way", Axis::Horizontal, 800, 100, -300, 75, 50 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ScrolledFixture f(c.content, c.axis);
        theme_state().set_ui_scale(c.scale);
        f.handle.set_offset(c.axis == Axis::Vertical ? Point { 0, c.offset } : Point { c.offset, 0 });
        f.redraw();
        auto const bar = f.bar();
        ASSERT_TRUE(bar.thumb);
        EXPECT_FALSE(bar.lane);
        gui::Bounds const& b = bar.thumb->bounds;
        // At rest: 2 pixels thick, 2 inside the far edge, fully rounded.
        if (c.axis == Axis::Vertical) {
            EXPECT_NEAR(b.origin.y, c.start, 1e-3);
            EXPECT_NEAR(b.size.height, c.length, 1e-3);
            EXPECT_EQ(b.origin.x, 196);
            EXPECT_EQ(b.size.width, 2);
        } else {
            EXPECT_NEAR(b.origin.x, c.start, 1e-3);
            EXPECT_NEAR(b.size.width, c.length, 1e-3);
            EXPECT_EQ(b.origin.y, 96);
            EXPECT_EQ(b.size.height, 2);
        }
        EXPECT_EQ(bar.thumb->radii.top_left, 1);
    }
}

TEST(OverlayScrollbar, ContentThatFitsDrawsNoBarEvenWhenBarsAlwaysShow)
{
    ScrolledFixture f(100, Axis::Vertical, true, true);
    f.window.simulate_mouse_move({ 100, 50 });
    EXPECT_FALSE(f.bar().thumb);
    EXPECT_FALSE(f.bar().lane);
}

TEST(OverlayScrollbar, TheBarFadesInAndOutIn120MsOrAtOnceWithoutMotion)
{
    Palette const& p = light_palette();
    {
        SCOPED_TRACE("motion on");
        ScrolledFixture f(400);
        f.window.simulate_mouse_move({ 100, 50 });
        EXPECT_EQ(f.thumb_thickness(), 2);
        f.app.advance_clock(60ms);
        f.window.settle();
        EXPECT_NEAR(f.thumb_thickness(), 4, 1e-3);
        f.app.advance_clock(60ms);
        f.window.settle();
        EXPECT_NEAR(f.thumb_thickness(), 6, 1e-3);
        auto const shown = f.bar();
        ASSERT_TRUE(shown.lane && shown.thumb);
        EXPECT_EQ(shown.lane->bounds, gui::Bounds({ 190, 0 }, { 10, 100 }));
        EXPECT_EQ(shown.lane->background, with_alpha(p.text, p.control_fill));
        EXPECT_EQ(shown.thumb->background, with_alpha(p.text, p.muted_text));
        EXPECT_EQ(shown.thumb->bounds.origin.x, 192);
        // Done: no more frames are asked for.
        EXPECT_FALSE(f.state->last_frame);

        f.window.simulate_mouse_move({ 250, 150 });
        f.app.advance_clock(30ms);
        f.window.settle();
        EXPECT_NEAR(f.thumb_thickness(), 5, 1e-3);
        f.app.advance_clock(200ms);
        f.window.settle();
        EXPECT_EQ(f.thumb_thickness(), 2);
        EXPECT_FALSE(f.bar().lane);
        EXPECT_EQ(f.bar().thumb->background, with_alpha(p.text, p.control_border));
    }
    {
        SCOPED_TRACE("motion off");
        ScrolledFixture f(400, Axis::Vertical, false);
        f.window.simulate_mouse_move({ 100, 50 });
        EXPECT_EQ(f.thumb_thickness(), 6);
        f.window.simulate_mouse_move({ 250, 150 });
        EXPECT_EQ(f.thumb_thickness(), 2);
        // Out of the window straight from the area: the last position known lies inside it.
        f.window.simulate_mouse_move({ 100, 50 });
        f.window.send(gui::MouseExitedEvent {});
        EXPECT_EQ(f.thumb_thickness(), 2);
        f.window.simulate_mouse_move({ 100, 60 });
        EXPECT_EQ(f.thumb_thickness(), 6);
    }
    {
        SCOPED_TRACE("always shown");
        ScrolledFixture f(400, Axis::Vertical, false, true);
        EXPECT_EQ(f.thumb_thickness(), 6);
    }
}

TEST(OverlayScrollbar, DraggingTheThumbStopsAtTheEndsAndEndsWhereverTheButtonGoesUp)
{
    ScrolledFixture f(400);
    // The thumb covers 0..25 of the 100-pixel track; held 10 pixels below its start.
    f.window.simulate_mouse_move({ 195, 10 });
    f.press({ 195, 10 });
    EXPECT_TRUE(f.state->dragging);
    // Off the bar, even off the area: the offset follows the pointer along the axis only.
    f.drag_to({ 100, 60 });
    EXPECT_NEAR(f.offset(), -200, 1e-3);
    EXPECT_EQ(f.handle.offset().x, 0);
    f.drag_to({ 280, 500 });
    EXPECT_EQ(f.offset(), -300);
    f.drag_to({ 280, -50 });
    EXPECT_EQ(f.offset(), 0);
    f.drag_to({ 280, 55 }); // (55 - 10) / 75 of the way
    f.release({ 280, 190 });
    EXPECT_FALSE(f.state->dragging);
    f.drag_to({ 280, 90 });
    EXPECT_NEAR(f.offset(), -180, 1e-3);
    EXPECT_EQ(f.content_clicks, 0);

    // The button let go outside the window: the next move ends the drag.
    auto const thumb = f.bar().thumb;
    ASSERT_TRUE(thumb);
    f.press(thumb->bounds.center());
    ASSERT_TRUE(f.state->dragging);
    f.window.simulate_mouse_move({ 100, 10 });
    EXPECT_FALSE(f.state->dragging);
    EXPECT_NEAR(f.offset(), -180, 1e-3);
}

TEST(OverlayScrollbar, PressingTheLanePagesByOneViewportAndTheRestOfTheAreaKeepsItsClicks)
{
    ScrolledFixture f(350);
    f.window.simulate_mouse_move({ 195, 90 });
    for (float const want : { -100.0f, -200.0f, -250.0f, -250.0f }) {
        f.press({ 195, 90 });
        f.release({ 195, 90 });
        EXPECT_EQ(f.offset(), want);
    }
    EXPECT_FALSE(f.state->dragging);
    f.press({ 195, 2 });
    f.release({ 195, 2 });
    EXPECT_EQ(f.offset(), -150);
    EXPECT_EQ(f.content_clicks, 0);
    // Beside the strip the press belongs to the content.
    f.window.simulate_click_at({ 150, 50 });
    EXPECT_EQ(f.content_clicks, 1);
    EXPECT_EQ(f.offset(), -150);

    ScrolledFixture across(800, Axis::Horizontal);
    across.window.simulate_mouse_move({ 150, 95 });
    across.press({ 150, 95 });
    across.release({ 150, 95 });
    EXPECT_EQ(across.offset(), -200);
    EXPECT_EQ(across.handle.offset().y, 0);
}

TEST(OverlayScrollbarGallery, ABarAtRestAndShownOverAList)
{
    auto handle = std::make_shared<gui::ScrollHandle>();
    auto state = std::make_shared<ScrollbarState>();
    auto view = [handle, state](gui::Window&, gui::App&) {
        std::vector<gui::AnyElement> rows;
        for (int i = 0; i < 30; ++i)
            rows.push_back(gui::into_any_element(gui::div()
                                                     .h(gui::px(scaled_px(24)))
                                                     .pl(gui::px(scaled_px(8)))
                                                     .flex_none()
                                                     .text_color(to_hsla(current_palette().text))
                                                     .child(std::string("Row ") + std::to_string(i + 1))));
        return gui::into_any_element(
            gui::div()
                .p(gui::px(scaled_px(12)))
                .child(gui::div()
                           .id("area")
                           .relative()
                           .w(gui::px(scaled_px(220)))
                           .h(gui::px(scaled_px(120)))
                           .child(gui::div().id("list").size_full().overflow_y_scroll().track_scroll(*handle).children(
                               std::move(rows)))
                           .child(scroll_bar(*handle, state, Axis::Vertical))));
    };
    test::shoot_all("scrollbar-rest", { 320, 190 }, view);
    test::shoot_all(
        "scrollbar-shown", { 320, 190 }, view,
        [](test::GalleryWindow& window) {
            auto const area = window.bounds_of("area");
            ASSERT_TRUE(area);
            window.move_mouse(area->center());
        },
        [](test::GalleryWindow& window, test::Look const&) {
            auto const area = window.bounds_of("area");
            ASSERT_TRUE(area);
            Palette const& p = current_palette();
            // The middle of the 6-pixel thumb at the top of the track, over the lane.
            Color const lane = test::over(p.background, with_alpha(p.text, p.control_fill));
            test::expect_near_rgb(window.rgb_at(int(area->right()) - 5, int(area->origin.y) + 8),
                test::packed(test::over(lane, with_alpha(p.text, p.muted_text))), 3);
            test::expect_near_rgb(
                window.rgb_at(int(area->right()) - 5, int(area->bottom()) - 8), test::packed(lane), 3);
        });
}

} // namespace
} // namespace vumo::ui
