// The motion switch, the leaving slot, the morph and items gliding to new places.

#include "ui/motion/motion.h"

#include "gui/element/div.h"
#include "gui/test/test_app.h"
#include "gui/test/test_window.h"
#include "ui/motion/motion_tracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vumo::ui {
namespace {

using namespace std::chrono_literals;
using gui::Point;

// Turns motion on or off for one test and back on afterwards.
struct MotionGuard {
    explicit MotionGuard(bool enabled) { set_animations_enabled(enabled); }
    ~MotionGuard() { set_animations_enabled(true); }
};

struct Owner {
    LeavingSlot<std::string> slot;
    int notified = 0;
};

void close_panel(gui::test::TestApp& app, gui::Entity<Owner> const& owner, std::string name)
{
    owner.update(app, [&](Owner& value, gui::Context<Owner>& cx) {
        start_leaving(cx, value.slot, std::move(name), [](Owner& o) -> LeavingSlot<std::string>& { return o.slot; });
    });
    app.run_until_parked();
}

std::string leaving(gui::test::TestApp& app, gui::Entity<Owner> const& owner)
{
    auto const* state = owner.read(app).slot.state();
    return state ? *state : "";
}

TEST(Leaving, AClosedPanelStaysForItsDelayUnlessANewerOneTakesTheSlot)
{
    MotionGuard motion(true);
    gui::test::TestApp app;
    auto owner = app.make<Owner>([](gui::Context<Owner>&) { return Owner {}; });

    close_panel(app, owner, "first");
    EXPECT_EQ(leaving(app, owner), "first");
    app.advance_clock(100ms);
    close_panel(app, owner, "second");
    // The first timer finds a newer element in the slot and leaves it alone.
    app.advance_clock(50ms);
    EXPECT_EQ(leaving(app, owner), "second");
    app.advance_clock(89ms);
    EXPECT_EQ(leaving(app, owner), "second");
    app.advance_clock(1ms);
    EXPECT_EQ(leaving(app, owner), "");
}

TEST(Leaving, WithoutMotionTheSlotEmptiesAtOnceAndAGoneOwnerIsLeftAlone)
{
    {
        MotionGuard motion(false);
        gui::test::TestApp app;
        auto owner = app.make<Owner>([](gui::Context<Owner>&) { return Owner {}; });
        close_panel(app, owner, "menu");
        EXPECT_EQ(leaving(app, owner), "");
    }
    MotionGuard motion(true);
    gui::test::TestApp app;
    {
        auto owner = app.make<Owner>([](gui::Context<Owner>&) { return Owner {}; });
        close_panel(app, owner, "menu");
    }
    app.run_until_parked();
    app.advance_clock(200ms); // the timer fires for an owner that is gone
}

TEST(Motion, AppearAnimationsAndTheMorph)
{
    struct Case {
        char const* name;
        gui::Animation animation;
        gui::Duration duration;
        float half_way;
    } const cases[] = {
        { "popup", popup_appear_animation(), 80ms, 1 - 1.0f / 32 },
        { "shelf", shelf_appear_animation(), 120ms, 1 - 1.0f / 32 },
        { "panel", panel_appear_animation(), 180ms, 1 - 1.0f / 32 },
        { "fade", fade_animation(), 120ms, 0.5f },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.animation.duration, c.duration);
        EXPECT_NEAR(c.animation.easing(0.5f), c.half_way, 1e-6);
        EXPECT_EQ(c.animation.easing(1), 1);
    }

    gui::Instant const start {};
    Morph morph
        = start_morph({ { 0, 0 }, { 10, 10 } }, { 0, 0, 0, 1 }, { { 100, 0 }, { 30, 10 } }, { 1, 1, 1, 1 }, start);
    auto const half = morph.frame(start + 90ms);
    EXPECT_FALSE(morph.is_done());
    EXPECT_NEAR(half.bounds.origin.x, 100 * (1 - 1.0f / 32), 1e-3);
    EXPECT_NEAR(half.bounds.size.width, 10 + 20 * (1 - 1.0f / 32), 1e-3);
    EXPECT_NEAR(half.color.r, 1 - 1.0f / 32, 1e-5);
    auto const end = morph.frame(start + 180ms);
    EXPECT_TRUE(morph.is_done());
    EXPECT_EQ(end.bounds.origin.x, 100);
    EXPECT_EQ(end.color.g, 1);
}

TEST(MotionTracker, MovesStartBeyondHalfAPixelAndGlideHomeIn180Ms)
{
    struct Case {
        char const* name;
        float moved_by;
        gui::Duration after;
        float drawn_offset;
    } const cases[] = {
        { "0.4 px does not move", 0.4f, 0ms, 0 },
        { "0.6 px moves", 0.6f, 0ms, 0.6f },
        { "half way", 40, 90ms, 40.0f / 32 },
        { "at 200 ms it is home", 40, 200ms, 0 },
        { "after 240 ms the move is gone", 40, 240ms, 0 },
    };
    gui::Instant const t0 {};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        MotionTracker<int> tracker;
        tracker.begin_drag();
        EXPECT_EQ(tracker.place(1, { 0, c.moved_by }, { 100, 20 }, t0).y, 0);
        tracker.next_frame();
        EXPECT_NEAR(tracker.place(1, { 0, 0 }, { 100, 20 }, t0).y, c.moved_by > 0.5f ? c.moved_by : 0, 1e-4);
        // The previous positions live on for another frame without starting the move again.
        tracker.end_frame(t0, true);
        EXPECT_NEAR(tracker.place(1, { 0, 0 }, { 100, 20 }, t0 + c.after).y, c.drawn_offset, 1e-4);
    }
}

TEST(MotionTracker, AnInterruptedMoveContinuesFromWhereTheItemWasDrawn)
{
    gui::Instant const t0 {};
    MotionTracker<std::string> tracker;
    tracker.begin_drag();
    tracker.place("a", { 0, 0 }, { 100, 20 }, t0);
    tracker.next_frame();
    tracker.end_frame(t0, true);
    // Moved down by 64: drawn at 0 first, half way (in time) at 62.
    tracker.place("a", { 0, 64 }, { 100, 20 }, t0);
    Point const seen = Point { 0, 64 } + tracker.place("a", { 0, 64 }, { 100, 20 }, t0 + 90ms);
    EXPECT_NEAR(seen.y, 64 - 2, 1e-3);
    // Moved back up while gliding: the new move starts where it was seen, not at 64.
    tracker.next_frame();
    EXPECT_NEAR(tracker.place("a", { 0, 0 }, { 100, 20 }, t0 + 90ms).y, seen.y, 1e-3);
}

TEST(MotionTracker, AGlideStartsUnderThePointerAtTheLiftScale)
{
    gui::Instant const t0 {};
    MotionTracker<uint64_t> tracker;
    tracker.begin_drag();
    // Held 10 px from the left of a 100 by 20 item, released at (300, 50), lifted to 1.1.
    tracker.set_glide(7, { 300, 50 }, { 10, 10 }, 1.1f);
    Point const offset = tracker.place(7, { 0, 100 }, { 100, 20 }, t0);
    EXPECT_NEAR(offset.x, 300 + 1.1f * 40 - 50, 1e-3);
    EXPECT_NEAR(offset.y, 50 - 110, 1e-3);
    // Consumed: the next frame draws it gliding, not from the pointer again.
    EXPECT_NEAR(tracker.place(7, { 0, 100 }, { 100, 20 }, t0).y, 50 - 110, 1e-3);
    tracker.set_glide(8, { 0, 0 }, { 0, 0 }, 1);
    EXPECT_EQ(tracker.place(9, { 0, 0 }, { 10, 10 }, t0).x, 0);
}

TEST(MotionTracker, GoesIdleAndForgetsPositionsWhenNothingMoves)
{
    gui::Instant const t0 {};
    MotionTracker<int> tracker;
    EXPECT_TRUE(tracker.is_idle());
    tracker.begin_drag();
    tracker.place(1, { 0, 0 }, { 10, 10 }, t0);
    tracker.next_frame();
    tracker.set_pending({ 1 });
    tracker.end_frame(t0, false);
    EXPECT_FALSE(tracker.is_idle());
    EXPECT_NE(tracker.pending(), nullptr);
    tracker.end_frame(t0, false);
    EXPECT_TRUE(tracker.is_idle());
    EXPECT_EQ(tracker.pending(), nullptr);
    // Nothing left to start a move from.
    tracker.next_frame();
    EXPECT_TRUE(tracker.is_idle());
}

// Two rows that swap places, drawn through the framework: with motion the moved row is first
// drawn where it was; without, at its new place at once.
TEST(MotionTracker, RowsThatSwapGlideInTheWindowOnlyWithMotion)
{
    for (bool motion_on : { true, false }) {
        SCOPED_TRACE(motion_on ? "motion on" : "motion off");
        MotionGuard motion(motion_on);
        gui::test::TestApp app;
        auto tracker = std::make_shared<MotionTracker<std::string>>();
        std::vector<std::string> order { "a", "b" };
        gui::test::TestWindow window(app, [&](gui::Window&, gui::App&) {
            auto list = gui::div().id("list").flex_col();
            for (auto const& key : order)
                std::move(list).child(
                    motion_item(tracker, key, gui::div().id(std::string_view(key)).h(gui::px(20)).w(gui::px(50))));
            return gui::into_any_element(std::move(list));
        });
        tracker->begin_drag();
        window.window().refresh();
        window.settle();
        tracker->next_frame();
        order = { "b", "a" };
        window.window().refresh();
        window.settle();
        auto const a = window.find("list", "a");
        ASSERT_TRUE(a) << a.error().to_string();
        EXPECT_EQ(a->bounds.origin.y, motion_on ? 0 : 20);
        app.advance_clock(300ms);
        window.window().refresh();
        window.settle();
        EXPECT_EQ(window.find("list", "a")->bounds.origin.y, 20);
    }
}

} // namespace
} // namespace vumo::ui
