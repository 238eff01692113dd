// Drags within a window: a list of three boxes put in order by dragging, the view that follows
// the pointer, the drag distance, ending a drag without a drop, payload types, and files dragged
// in from other programs arriving as drops.

#include "gui/input/drag.h"

#include "gui/element/div.h"
#include "gui/element/text.h"
#include "gui/input/os_drag.h"
#include "gui/test/test_window.h"
#include "gui/tests/printers.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace vumo::gui {
namespace {

using Log = std::vector<std::string>;
using test::TestApp;
using test::TestWindow;

struct BoxDrag {
    int key = 0;
};

Hsla const g_drag_view_color = rgb(0x3366CC);

std::optional<Bounds> quad_with(Scene const& scene, Hsla color)
{
    for (auto const* quad : scene.all<Quad>())
        if (quad->background == color.to_rgba())
            return quad->bounds;
    return std::nullopt;
}

// Three boxes of 100×40 stacked at the top left. While a box is dragged over the list, the list
// shows it in the slot under the pointer; a drop on the list keeps that order, and a drag that
// ends anywhere else leaves the order as it was.
class ReorderView {
public:
    explicit ReorderView(TestApp& app)
        : window(
            app, [this](Window& w, App&) { return render(w); }, WindowOptions { { 400, 300 } })
    {
    }

    AnyElement render(Window& w)
    {
        if (!w.active_drag())
            pending.reset();
        std::vector<Div> boxes;
        for (int const key : pending ? *pending : order) {
            boxes.push_back(div()
                                .id({ "box", static_cast<uint64_t>(key) })
                                .h(px(40))
                                .bg(rgb(0xEEEEEE))
                                .on_drag(BoxDrag { key },
                                    [](BoxDrag const& drag, Window&, App&) {
                                        // A card that hides what lies beneath it from the pointer,
                                        // as it would anywhere but under a drag.
                                        return div()
                                            .id("card")
                                            .occlude()
                                            .w(px(100))
                                            .h(px(40))
                                            .bg(g_drag_view_color)
                                            .child(text(SharedString(fmt::format("box {}", drag.key))));
                                    })
                                .on_click([this, key](ClickEvent const&, Window&, App&) {
                                    log.push_back(fmt::format("click {}", key));
                                }));
        }
        return into_any_element(div()
                                    .id("list")
                                    .flex_col()
                                    .w(px(100))
                                    .on_drag_move<BoxDrag>([this](DragMoveEvent<BoxDrag> const& e, Window& w, App&) {
                                        float const row = (e.position.y - e.bounds.top()) / 40;
                                        int const slot = std::clamp(static_cast<int>(row), 0, 2);
                                        std::vector<int> shown = order;
                                        std::erase(shown, e.payload->key);
                                        shown.insert(shown.begin() + slot, e.payload->key);
                                        if (shown != pending) {
                                            pending = shown;
                                            w.refresh();
                                        }
                                    })
                                    .on_drop<BoxDrag>([this](BoxDrag const& drag, Window&, App&) {
                                        log.push_back(fmt::format("drop {}", drag.key));
                                        if (pending)
                                            order = *pending;
                                    })
                                    .children(std::move(boxes)));
    }

    std::vector<int> order { 0, 1, 2 };
    std::optional<std::vector<int>> pending;
    Log log;
    TestWindow window;
};

// The order and log after a drag, the drag gone, and the boxes drawn in that order.
void check(ReorderView& view, std::vector<int> const& order, Log const& log)
{
    TestWindow const& tw = view.window;
    EXPECT_EQ(view.order, order);
    EXPECT_EQ(view.log, log);
    EXPECT_FALSE(view.window.window().active_drag());
    EXPECT_FALSE(quad_with(view.window.window().scene(), g_drag_view_color)) << "the drag view outlived the drag";
    for (size_t slot = 0; slot < order.size(); ++slot) {
        auto const box = tw.find(fmt::format("box#{}", order[slot]).c_str());
        ASSERT_TRUE(box);
        EXPECT_EQ(box->bounds.top(), 40.0f * static_cast<float>(slot));
    }
}

TEST(Drag, ReordersThreeBoxes)
{
    enum class End { Release, Escape, CaptureLost };
    struct {
        char const* name;
        Point from;
        Point to;
        End end;
        std::vector<int> order;
        Log log;
    } const cases[] = {
        { "down two slots", { 50, 20 }, { 50, 100 }, End::Release, { 1, 2, 0 }, { "drop 0" } },
        { "up one slot", { 50, 100 }, { 50, 50 }, End::Release, { 0, 2, 1 }, { "drop 2" } },
        { "back to its own slot", { 50, 60 }, { 20, 70 }, End::Release, { 0, 1, 2 }, { "drop 1" } },
        { "released beside the list", { 50, 20 }, { 300, 100 }, End::Release, { 0, 1, 2 }, {} },
        { "Escape", { 50, 20 }, { 50, 100 }, End::Escape, { 0, 1, 2 }, {} },
        { "mouse taken away", { 50, 20 }, { 50, 100 }, End::CaptureLost, { 0, 1, 2 }, {} },
        // Within the drag distance (4 pixels each way) a press stays a click.
        { "within the drag distance", { 50, 20 }, { 54, 16 }, End::Release, { 0, 1, 2 }, { "click 0" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TestApp app;
        ReorderView view(app);
        TestWindow& tw = view.window;
        if (c.end == End::Release) {
            tw.simulate_drag(c.from, c.to, 3);
            check(view, c.order, c.log);
            continue;
        }
        tw.simulate_mouse_move(c.from);
        tw.send(MouseDownEvent { MouseButton::Left, c.from, {}, 1 });
        for (int step = 1; step <= 3; ++step) {
            float const t = static_cast<float>(step) / 3;
            tw.send(MouseMoveEvent {
                c.from + Point { (c.to.x - c.from.x) * t, (c.to.y - c.from.y) * t }, {}, MouseButton::Left });
        }
        switch (c.end) {
        case End::Release:
            break;
        case End::Escape:
            ASSERT_TRUE(tw.simulate_keystrokes("escape"));
            tw.send(MouseUpEvent { MouseButton::Left, c.to, {}, 1 });
            break;
        case End::CaptureLost:
            tw.send(MouseCaptureLostEvent {});
            break;
        }
        check(view, c.order, c.log);
    }
}

TEST(Drag, ViewFollowsThePointerWhereTheBoxWasGrabbed)
{
    TestApp app;
    ReorderView view(app);
    TestWindow& tw = view.window;
    // Grabbed 30 pixels from the box's left, 10 from its top.
    tw.simulate_mouse_move({ 30, 50 });
    tw.send(MouseDownEvent { MouseButton::Left, { 30, 50 }, {}, 1 });
    tw.send(MouseMoveEvent { { 32, 52 }, {}, MouseButton::Left });
    EXPECT_FALSE(tw.window().active_drag());

    for (Point const pointer : { Point { 38, 60 }, Point { 150, 95 }, Point { 210, 20 } }) {
        SCOPED_TRACE(fmt::format("pointer at {},{}", pointer.x, pointer.y));
        tw.send(MouseMoveEvent { pointer, {}, MouseButton::Left });
        ASSERT_TRUE(tw.window().active_drag());
        auto const drawn = quad_with(tw.window().scene(), g_drag_view_color);
        ASSERT_TRUE(drawn);
        EXPECT_EQ(*drawn, (Bounds { { pointer.x - 30, pointer.y - 10 }, { 100, 40 } }));
    }
    // The view's label is drawn over the boxes, after everything else.
    auto const runs = tw.window().scene().all<GlyphRun>();
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.back()->text(), "box 1");
    // The view takes no hits: the box beneath it is hovered, and the drop reaches the list.
    tw.send(MouseMoveEvent { { 50, 10 }, {}, MouseButton::Left });
    auto const box = tw.find("box#1");
    ASSERT_TRUE(box);
    EXPECT_TRUE(tw.window().is_hitbox_hovered(*box->hitbox));
    tw.send(MouseUpEvent { MouseButton::Left, { 50, 10 }, {}, 1 });
    EXPECT_EQ(view.order, (std::vector<int> { 1, 0, 2 }));
}

TEST(Drag, DropEffectFollowsTheKeysAndWhatTheSourceAllows)
{
    DropEffects const all { true, true, true };
    DropEffects const copy_only { true, false, false };
    DropEffects const move_link { false, true, true };
    Modifiers const ctrl { .ctrl = true };
    Modifiers const shift { .shift = true };
    Modifiers const alt { .alt = true };
    Modifiers const ctrl_shift { .ctrl = true, .shift = true };
    struct {
        DropEffects allowed;
        Modifiers keys;
        DropEffect effect;
    } const cases[] = {
        { all, {}, DropEffect::Copy },
        { all, ctrl, DropEffect::Copy },
        { all, shift, DropEffect::Move },
        { all, ctrl_shift, DropEffect::Link },
        { all, alt, DropEffect::Link },
        { copy_only, shift, DropEffect::Copy },
        { copy_only, alt, DropEffect::Copy },
        { move_link, {}, DropEffect::Move },
        { move_link, ctrl, DropEffect::Move },
        { move_link, alt, DropEffect::Link },
        { {}, ctrl, DropEffect::None },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(fmt::format("copy {} move {} link {}; ctrl {} shift {} alt {}", c.allowed.copy, c.allowed.move,
            c.allowed.link, c.keys.ctrl, c.keys.shift, c.keys.alt));
        EXPECT_EQ(choose_drop_effect(c.allowed, c.keys), c.effect);
    }
}

// A folder that takes files, inside a panel that takes boxes, beside a list of boxes.
class FileDropView {
public:
    explicit FileDropView(TestApp& app)
        : window(
            app, [this](Window&, App&) { return render(); }, WindowOptions { { 400, 300 } })
    {
    }

    AnyElement render()
    {
        return into_any_element(
            div()
                .flex_row()
                .child(div()
                           .id("panel")
                           .w(px(200))
                           .h(px(200))
                           .on_drop<ExternalPaths>([this](ExternalPaths const& files, Window&, App&) {
                               log.push_back(fmt::format("panel got {}", fmt::join(files.paths, ", ")));
                           })
                           .child(div().id("folder").w(px(100)).h(px(100)).on_drop<ExternalPaths>(
                               [this](ExternalPaths const& files, Window&, App&) {
                                   log.push_back(fmt::format("folder got {}", fmt::join(files.paths, ", ")));
                               })))
                .child(div().id("boxes").w(px(100)).h(px(100)).on_drop<BoxDrag>(
                    [this](BoxDrag const&, Window&, App&) { log.push_back("boxes got a box"); })));
    }

    Log log;
    TestWindow window;
};

TEST(Drag, FilesFromAnotherProgramArriveAsDrops)
{
    using Phase = FileDropEvent::Phase;
    std::vector<std::string> const paths { "C:\\data\\a.txt", "C:\\data\\b" };
    struct Step {
        Phase phase;
        Point at;
        bool taken;
    };
    struct {
        char const* name;
        std::vector<Step> steps;
        Log log;
    } const cases[] = {
        { "onto the folder",
            { { Phase::Enter, { 300, 50 }, false }, { Phase::Move, { 50, 50 }, true },
                { Phase::Drop, { 50, 50 }, true } },
            { "folder got C:\\data\\a.txt, C:\\data\\b" } },
        // The innermost element that takes files takes them; one that takes only boxes, none.
        { "onto the panel around the folder",
            { { Phase::Enter, { 150, 150 }, true }, { Phase::Drop, { 150, 150 }, true } },
            { "panel got C:\\data\\a.txt, C:\\data\\b" } },
        { "onto the boxes", { { Phase::Enter, { 250, 50 }, false }, { Phase::Drop, { 250, 50 }, false } }, {} },
        { "taken away again", { { Phase::Enter, { 50, 50 }, true }, { Phase::Leave, { 50, 50 }, false } }, {} },
        // Some programs drop without entering first.
        { "dropped at once", { { Phase::Drop, { 50, 50 }, true } }, { "folder got C:\\data\\a.txt, C:\\data\\b" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TestApp app;
        FileDropView view(app);
        for (auto const& step : c.steps) {
            SCOPED_TRACE(static_cast<int>(step.phase));
            bool const taken = view.window.send(FileDropEvent { step.phase, step.at, {}, paths });
            EXPECT_EQ(taken, step.taken);
        }
        EXPECT_EQ(view.log, c.log);
        EXPECT_FALSE(view.window.window().active_drag());
    }
}

Task<void> drag_out(AsyncApp cx, std::optional<Result<DropEffect>>& result)
{
    auto drag = drag_files_out(cx, { { "C:\\a.txt" } });
    result = co_await drag;
}

TEST(Drag, DraggingFilesOutNeedsAPlatformWithDragAndDrop)
{
    TestApp app;
    std::optional<Result<DropEffect>> result;
    auto task = app.executor().spawn(drag_out(AsyncApp(app), result));
    app.run_until_parked();
    ASSERT_TRUE(result);
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->error().kind(), ErrorKind::Unsupported);
}

} // namespace
} // namespace vumo::gui
