// Reordering a list by dragging (the others glide aside, the dropped item glides home) and by keys.

#include "ui/reorder.h"

#include "gui/element/div.h"
#include "gui/keys/action.h"
#include "gui/keys/app_keymap.h"
#include "gui/test/test_app.h"
#include "gui/test/test_window.h"
#include "ui/motion/motion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace vumo::ui {
namespace {

GUI_ACTION(key_reorder, MoveEarlier, "")
GUI_ACTION(key_reorder, MoveLater, "")
GUI_ACTION(key_reorder, MoveFirst, "")
GUI_ACTION(key_reorder, MoveLast, "")

using namespace std::chrono_literals;
using gui::Point;
using Order = std::vector<std::string>;

constexpr float row_height = 20;

struct MotionGuard {
    explicit MotionGuard(bool enabled) { set_animations_enabled(enabled); }
    ~MotionGuard() { set_animations_enabled(true); }
};

// A column of four 100 by 20 rows kept by its owner the way the sidebar keeps its places: a
// press on a row and a move past 4 pixels start a drag, the slot under the pointer gives the
// pending order, the release commits it and lets the dropped row glide home. A second list
// beside it has a reorder state of its own. Shift+Alt with Up, Down, Home and End move the
// owner's focused row.
struct ListFixture {
    explicit ListFixture(bool motion = true)
        : motion(motion)
        , window(app, [this](gui::Window&, gui::App&) { return view(); })
    {
        gui::bind_keys(app,
            { gui::bind_key<key_reorder::MoveEarlier>("alt-shift-up", "ReorderList"),
                gui::bind_key<key_reorder::MoveLater>("alt-shift-down", "ReorderList"),
                gui::bind_key<key_reorder::MoveFirst>("alt-shift-home", "ReorderList"),
                gui::bind_key<key_reorder::MoveLast>("alt-shift-end", "ReorderList") });
        window.window().focus(focus);
        window.settle();
    }

    gui::AnyElement view()
    {
        // The frame before this one is over.
        state.tracker()->end_frame(app.clock().now(), state.dragging());
        auto list = gui::div()
                        .id("list")
                        .key_context(gui::KeyContext::parse("ReorderList").value())
                        .track_focus(focus)
                        .flex()
                        .flex_col()
                        .w(gui::px(100))
                        .on_action<key_reorder::MoveEarlier>(
                            [this](auto const&, gui::Window& w, gui::App&) { key(ReorderStep::Earlier, w); })
                        .on_action<key_reorder::MoveLater>(
                            [this](auto const&, gui::Window& w, gui::App&) { key(ReorderStep::Later, w); })
                        .on_action<key_reorder::MoveFirst>(
                            [this](auto const&, gui::Window& w, gui::App&) { key(ReorderStep::First, w); })
                        .on_action<key_reorder::MoveLast>(
                            [this](auto const&, gui::Window& w, gui::App&) { key(ReorderStep::Last, w); })
                        .on_window_mouse_move(
                            [this](gui::MouseMoveEvent const& e, gui::Window& w, gui::App&) { pointer_moved(e, w); })
                        .on_window_mouse_up(
                            [this](gui::MouseUpEvent const& e, gui::Window& w, gui::App&) { released(e, w); });
        auto const dragged = state.dragged_key();
        for (auto const& key : state.shown_order(order)) {
            auto row = gui::div()
                           .id(std::string_view(key))
                           .h(gui::px(row_height))
                           .w_full()
                           .flex_none()
                           .on_mouse_down(gui::MouseButton::Left,
                               [this, key](gui::MouseDownEvent const& e, gui::Window&, gui::App&) {
                                   pressed = { key, e.position };
                               });
            // The dragged row is drawn apart from the others.
            if (dragged == key)
                std::move(row).opacity(0.5f);
            std::move(list).child(motion_item(state.tracker(), key, std::move(row)));
        }
        auto beside = gui::div().id("beside").flex().flex_col().w(gui::px(100));
        for (auto const& key : Order { "x", "y" })
            std::move(beside).child(motion_item(
                other.tracker(), key, gui::div().id(std::string_view(key)).h(gui::px(row_height)).flex_none()));
        return gui::into_any_element(gui::div().flex().flex_row().child(std::move(list)).child(std::move(beside)));
    }

    void key(ReorderStep step, gui::Window& w)
    {
        if (move_by_key(state, order, focused, step))
            w.refresh();
    }
    void pointer_moved(gui::MouseMoveEvent const& e, gui::Window& w)
    {
        if (!pressed || e.pressed != gui::MouseButton::Left)
            return;
        auto const& [key, at] = *pressed;
        if (!state.dragging()) {
            if (std::abs(e.position.x - at.x) <= 4 && std::abs(e.position.y - at.y) <= 4)
                return;
            size_t const index = size_t(std::find(order.begin(), order.end(), key) - order.begin());
            grab = { at.x, at.y - float(index) * row_height };
            begin_reorder(state, order, at, key);
        }
        int const slot = std::clamp(int(e.position.y / row_height), 0, int(order.size()) - 1);
        Order moved = order;
        std::erase(moved, key);
        moved.insert(moved.begin() + slot, key);
        set_pending_order(state, std::move(moved));
        w.refresh();
    }
    void released(gui::MouseUpEvent const& e, gui::Window& w)
    {
        auto const key = state.dragged_key();
        pressed.reset();
        if (!state.dragging() || !key)
            return;
        order = state.shown_order(order);
        committed.push_back(order);
        state.tracker()->set_glide(*key, e.position, grab, 1.1f);
        state.tracker()->set_pending({ *key });
        end_reorder(state);
        w.refresh();
    }

    Point origin_of(std::string_view id)
    {
        auto const record = window.find(id);
        EXPECT_TRUE(record) << record.error().to_string();
        return record ? record->bounds.origin : Point { -1, -1 };
    }
    void move(Point to) { window.send(gui::MouseMoveEvent { to, {}, gui::MouseButton::Left }); }
    void later(gui::Duration by)
    {
        app.advance_clock(by);
        window.window().refresh();
        window.settle();
    }

    MotionGuard motion;
    gui::test::TestApp app;
    Order order { "a", "b", "c", "d" };
    ReorderState<std::string> state;
    ReorderState<std::string> other;
    std::string focused = "b";
    gui::FocusHandle focus;
    std::optional<std::pair<std::string, Point>> pressed;
    Point grab;
    std::vector<Order> committed;
    gui::test::TestWindow window;
};

TEST(Reorder, ADraggedRowMakesTheOthersGlideAsideAndGlidesIntoItsSlotWhenDropped)
{
    for (bool motion : { true, false }) {
        SCOPED_TRACE(motion ? "motion on" : "motion off");
        ListFixture f(motion);
        f.window.simulate_mouse_move({ 50, 10 });
        f.window.send(gui::MouseDownEvent { gui::MouseButton::Left, { 50, 10 }, {}, 1 });
        f.move({ 50, 16 });
        ASSERT_TRUE(f.state.dragging());
        EXPECT_EQ(f.state.dragged_key(), "a");
        EXPECT_EQ(f.state.start(), Point(50, 10));
        EXPECT_EQ(f.origin_of("a").y, 0);

        // Over the third slot: "b" and "c" move up a place, gliding there from where they were.
        f.move({ 50, 50 });
        EXPECT_EQ(f.state.shown_order({}), Order({ "b", "c", "a", "d" }));
        EXPECT_EQ(f.origin_of("b").y, motion ? 20 : 0);
        EXPECT_EQ(f.origin_of("c").y, motion ? 40 : 20);
        EXPECT_EQ(f.origin_of("d").y, 60);
        f.later(90ms);
        if (motion) {
            EXPECT_NEAR(f.origin_of("c").y, 20 + 20.0f / 32, 1e-3);
        }
        f.later(120ms);
        EXPECT_EQ(f.origin_of("c").y, 20);
        EXPECT_TRUE(f.committed.empty());

        // Dropped 30 pixels right and 8 below its slot's centre: it glides home from there, drawn
        // lifted (held 10 pixels from its top, at 1.1 times its size).
        f.move({ 80, 58 });
        f.window.send(gui::MouseUpEvent { gui::MouseButton::Left, { 80, 58 }, {}, 1 });
        EXPECT_EQ(f.committed, std::vector<Order>({ { "b", "c", "a", "d" } }));
        EXPECT_EQ(f.order, Order({ "b", "c", "a", "d" }));
        EXPECT_FALSE(f.state.dragging());
        EXPECT_FALSE(f.state.dragged_key());
        EXPECT_FALSE(f.state.with_pending_order([](auto const& pending) { return pending.has_value(); }));
        EXPECT_EQ(f.origin_of("a"), motion ? Point(30, 48) : Point(0, 40));
        f.later(300ms);
        EXPECT_EQ(f.origin_of("a"), Point(0, 40));
        f.later(300ms);
        EXPECT_TRUE(f.state.tracker()->is_idle());

        // The list beside never moved and its tracker never woke.
        EXPECT_EQ(f.origin_of("y"), Point(100, 20));
        EXPECT_TRUE(f.other.tracker()->is_idle());
    }
}

TEST(Reorder, KeysMoveTheFocusedRowOnePlaceOrToAnEnd)
{
    struct Case {
        char const* focused;
        char const* keys;
        Order want;
    } const cases[] = {
        { "b", "alt-shift-up", { "b", "a", "c", "d" } },
        { "b", "alt-shift-down", { "a", "c", "b", "d" } },
        { "c", "alt-shift-home", { "c", "a", "b", "d" } },
        { "b", "alt-shift-end", { "a", "c", "d", "b" } },
        { "b", "alt-shift-down alt-shift-down alt-shift-down", { "a", "c", "d", "b" } },
        { "a", "alt-shift-up alt-shift-home", { "a", "b", "c", "d" } },
        { "d", "alt-shift-down alt-shift-end", { "a", "b", "c", "d" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(fmt::format("{}: {}", c.focused, c.keys));
        ListFixture f;
        f.focused = c.focused;
        ASSERT_TRUE(f.window.simulate_keystrokes(c.keys));
        EXPECT_EQ(f.order, c.want);
        // Drawn in the new order.
        for (size_t i = 0; i < c.want.size(); ++i)
            EXPECT_EQ(f.origin_of(c.want[i]).y, float(i) * row_height);
        EXPECT_FALSE(f.state.dragging());
    }
}

TEST(Reorder, TheKeyboardsTargetsInListsAndGrids)
{
    constexpr auto none = std::nullopt;
    struct Case {
        size_t index, count;
        ReorderStep step;
        size_t columns;
        std::optional<size_t> want;
    } const cases[] = {
        { 0, 4, ReorderStep::Earlier, 1, none },
        { 3, 4, ReorderStep::Later, 1, none },
        { 0, 4, ReorderStep::First, 1, none },
        { 3, 4, ReorderStep::Last, 1, none },
        { 2, 4, ReorderStep::First, 1, 0 },
        { 4, 4, ReorderStep::Earlier, 1, none }, // not in the list
        // Seven cards in rows of three: 0 1 2 / 3 4 5 / 6.
        { 4, 7, ReorderStep::Above, 3, 1 },
        { 2, 7, ReorderStep::Above, 3, none },
        { 1, 7, ReorderStep::Below, 3, 4 },
        { 4, 7, ReorderStep::Below, 3, 6 },
        { 5, 7, ReorderStep::Below, 3, 6 },
        { 6, 7, ReorderStep::Below, 3, none },
        { 3, 7, ReorderStep::Earlier, 3, 2 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(fmt::format("{} of {} in rows of {}, step {}", c.index, c.count, c.columns, int(c.step)));
        EXPECT_EQ(reorder_target(c.index, c.count, c.step, c.columns), c.want);
    }
}

TEST(Reorder, WithoutADragEndingAndPendingOrdersLeaveEverythingAlone)
{
    ReorderState<int> state;
    end_reorder(state);
    set_pending_order(state, { 2, 1 });
    EXPECT_FALSE(state.dragging());
    EXPECT_FALSE(state.with_pending_order([](auto const& pending) { return pending.has_value(); }));
    EXPECT_TRUE(state.tracker()->is_idle());

    // A drag's pending order replaces the one it began with, and goes when it ends.
    begin_reorder(state, { 1, 2, 3 }, { 5, 5 }, 1);
    EXPECT_FALSE(state.tracker()->is_idle());
    set_pending_order(state, { 2, 1, 3 });
    EXPECT_EQ(state.shown_order({ 1, 2, 3 }), std::vector<int>({ 2, 1, 3 }));
    end_reorder(state);
    EXPECT_EQ(state.shown_order({ 1, 2, 3 }), std::vector<int>({ 1, 2, 3 }));
    EXPECT_FALSE(state.dragged_key());
    EXPECT_FALSE(state.tracker()->is_dragging());
}

} // namespace
} // namespace vumo::ui
