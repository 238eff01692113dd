// Resize handles: drags driven by the pointer, how presses and releases end up, and the drawn line.

#include "ui/splitter.h"

#include "gui/element/div.h"
#include "gui/scene/scene.h"
#include "gui/test/test_app.h"
#include "gui/test/test_window.h"
#include "ui/tests/gallery.h"
#include "ui/tests/pixel_checks.h"
#include "ui/theme/colors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace vumo::ui {
namespace {

using gui::MouseButton;
using gui::Point;

// A left area whose width follows a gutter, kept the way a pane owner keeps it: a drag flag set
// by the start and cleared by the end, a width clamped to its own limits.
struct GutterFixture {
    explicit GutterFixture(bool with_end = true)
        : with_end(with_end)
        , window(
              app, [this](gui::Window&, gui::App&) { return view(); }, options())
    {
    }

    static gui::WindowOptions options()
    {
        gui::WindowOptions o;
        o.viewport = { 400, 100 };
        return o;
    }

    gui::AnyElement view()
    {
        auto splitter = Splitter("pane-gutter")
                            .rounded(true)
                            .neutral(neutral)
                            .dragging(dragging)
                            .on_drag_start([this](gui::MouseDownEvent const& e, gui::Window&, gui::App&) {
                                ++starts;
                                dragging = true;
                                grab = e.position.x - width;
                            })
                            .on_double_click([this](gui::MouseDownEvent const&, gui::Window&, gui::App&) {
                                ++double_clicks;
                                width = 100;
                            })
                            .on_drag([this](gui::MouseMoveEvent const& e, gui::Window& w, gui::App&) {
                                width = std::clamp(e.position.x - grab, 50.0f, 300.0f);
                                w.refresh();
                            });
        if (with_end)
            splitter = std::move(splitter).on_drag_end([this](bool, gui::Window&, gui::App&) {
                if (!dragging)
                    return;
                dragging = false;
                ++ends;
            });
        return gui::into_any_element(
            gui::div()
                .id("row")
                .flex()
                .flex_row()
                .items_center()
                .size_full()
                .child(gui::div().id("left").flex_none().w(gui::px(width)).h_full())
                .child(render_splitter(std::move(splitter), gui::div().flex_none().w(gui::px(6)).h(gui::px(40))))
                .child(gui::div().id("right").flex_1().h_full()));
    }

    gui::Bounds handle()
    {
        auto const record = window.find("pane-gutter");
        EXPECT_TRUE(record) << record.error().to_string();
        return record ? record->bounds : gui::Bounds {};
    }
    void press(Point at, uint32_t clicks = 1, MouseButton button = MouseButton::Left)
    {
        window.simulate_mouse_move(at);
        window.send(gui::MouseDownEvent { button, at, {}, clicks });
    }
    void drag_to(Point at) { window.send(gui::MouseMoveEvent { at, {}, MouseButton::Left }); }
    void release(Point at, MouseButton button = MouseButton::Left)
    {
        window.send(gui::MouseUpEvent { button, at, {}, 1 });
    }
    // The quad the handle drew over its whole bounds, if any.
    std::optional<gui::Quad> line()
    {
        gui::Bounds const bounds = handle();
        for (auto const* quad : window.renderer().scene().all<gui::Quad>())
            if (quad->bounds == bounds)
                return *quad;
        return std::nullopt;
    }

    bool with_end;
    float width = 100;
    float grab = 0;
    bool dragging = false;
    bool neutral = false;
    int starts = 0, double_clicks = 0, ends = 0;
    test::LookGuard look;
    gui::test::TestApp app;
    gui::test::TestWindow window;
};

TEST(Splitter, ADragFollowsThePointerAnywhereInTheWindowAndEndsWhereTheButtonGoesUp)
{
    GutterFixture f;
    gui::Bounds const h = f.handle();
    EXPECT_EQ(h.origin.x, 100);
    f.press(h.center());
    EXPECT_EQ(f.starts, 1);
    ASSERT_TRUE(f.dragging);
    // Far from the handle, over other areas: the width follows, the cursor stays a resize one.
    f.drag_to({ 180, 90 });
    EXPECT_EQ(f.handle().origin.x, 177);
    EXPECT_EQ(f.window.window().cursor(), gui::Cursor::ResizeLeftRight);
    f.drag_to({ 390, 5 });
    EXPECT_EQ(f.width, 300);
    // Released over another area: one end, and the window lets go of the pointer.
    f.release({ 390, 5 });
    EXPECT_EQ(f.ends, 1);
    EXPECT_FALSE(f.dragging);
    f.window.simulate_mouse_move({ 20, 50 });
    f.drag_to({ 30, 50 });
    EXPECT_EQ(f.width, 300);
    EXPECT_EQ(f.window.window().cursor(), gui::Cursor::Arrow);
    // Over the handle the resize cursor shows again without a drag.
    f.window.simulate_mouse_move(f.handle().center());
    EXPECT_EQ(f.window.window().cursor(), gui::Cursor::ResizeLeftRight);

    // A release over the handle reaches the end from both listeners; the owner ends once.
    f.press(f.handle().center());
    f.release(f.handle().center());
    EXPECT_EQ(f.ends, 2);
    EXPECT_FALSE(f.dragging);
}

TEST(Splitter, PressesAlternateBetweenDragAndDoubleClickAndOnlyThePrimaryButtonCounts)
{
    struct Case {
        uint32_t clicks;
        MouseButton button;
        int starts, double_clicks;
    } const cases[] = {
        { 1, MouseButton::Left, 1, 0 },
        { 2, MouseButton::Left, 0, 1 },
        { 3, MouseButton::Left, 1, 0 },
        { 4, MouseButton::Left, 0, 1 },
        { 1, MouseButton::Right, 0, 0 },
        { 2, MouseButton::Middle, 0, 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(fmt::format("{} clicks of button {}", c.clicks, int(c.button)));
        GutterFixture f;
        f.width = 140;
        f.window.window().refresh();
        f.window.settle();
        f.press(f.handle().center(), c.clicks, c.button);
        EXPECT_EQ(f.starts, c.starts);
        EXPECT_EQ(f.double_clicks, c.double_clicks);
        EXPECT_EQ(f.width, c.double_clicks ? 100 : 140);
    }
}

TEST(Splitter, OtherButtonsDoNotEndADragAndAReleaseOutsideTheWindowEndsItOnTheNextMove)
{
    GutterFixture f;
    f.press(f.handle().center());
    f.release({ 300, 50 }, MouseButton::Right);
    EXPECT_TRUE(f.dragging);
    f.drag_to({ 150, 50 });
    EXPECT_EQ(f.width, 147);
    // The button went up outside: the next move in the window comes without it.
    f.window.simulate_mouse_move({ 200, 50 });
    EXPECT_FALSE(f.dragging);
    EXPECT_EQ(f.ends, 1);
    EXPECT_EQ(f.width, 147);
}

TEST(Splitter, WithoutAnEndCallbackTheDragGoesOnUntilTheOwnerEndsIt)
{
    GutterFixture f(false);
    f.press(f.handle().center());
    f.release(f.handle().center());
    f.release({ 300, 50 });
    ASSERT_TRUE(f.dragging);
    f.drag_to({ 250, 50 });
    EXPECT_EQ(f.width, 247);
    EXPECT_EQ(f.window.window().cursor(), gui::Cursor::ResizeLeftRight);
    f.dragging = false;
    f.window.window().refresh();
    f.window.settle();
    f.drag_to({ 200, 50 });
    EXPECT_EQ(f.width, 247);
}

TEST(Splitter, TheLineShowsOnHoverAndWhileDraggedInItsLook)
{
    struct Case {
        char const* name;
        bool neutral, hovered, dragging;
        std::optional<Color> (*fill)();
    } const cases[] = {
        { "accent at rest", false, false, false, [] { return std::optional<Color>(); } },
        { "accent hovered", false, true, false, [] { return std::optional(with_alpha(accent_color(), 0.55f)); } },
        { "accent dragged", false, true, true, [] { return std::optional(with_alpha(accent_color(), 1)); } },
        { "neutral at rest", true, false, false, [] { return std::optional<Color>(); } },
        { "neutral hovered", true, true, false,
            [] {
                Palette const& p = current_palette();
                return std::optional(with_alpha(p.text, p.muted_text));
            } },
        { "neutral dragged", true, true, true, [] { return std::optional<Color>(); } },
    };
    for (bool dark : { false, true }) {
        for (auto const& c : cases) {
            SCOPED_TRACE(fmt::format("{}{}", c.name, dark ? ", dark" : ""));
            GutterFixture f;
            theme_state().set_dark(dark);
            f.neutral = c.neutral;
            f.dragging = c.dragging;
            f.window.window().refresh();
            f.window.settle();
            Point const at = c.hovered ? f.handle().center() : Point { 20, 20 };
            // A move without the button would end a drag: a dragged handle hears it held.
            if (c.dragging)
                f.drag_to(at);
            else
                f.window.simulate_mouse_move(at);
            auto const line = f.line();
            auto const want = c.fill();
            ASSERT_EQ(line.has_value(), want.has_value());
            if (!line)
                continue;
            EXPECT_EQ(line->background, *want);
            // Rounded: half the smaller side of a 6 by 40 handle.
            EXPECT_EQ(line->radii.top_left, 3);
            EXPECT_EQ(line->radii.bottom_right, 3);
        }
    }
}

// Handles in a row: resting, hovered, dragged; accent and neutral.
TEST(SplitterGallery, HandlesAtRestHoveredAndDragged)
{
    auto handle = [](char const* id, bool neutral, bool dragging, gui::Cursor cursor) {
        bool const across = cursor == gui::Cursor::ResizeUpDown;
        auto box = gui::div().flex_none();
        if (across)
            std::move(box).w(gui::px(scaled_px(40))).h(gui::px(scaled_px(6)));
        else
            std::move(box).w(gui::px(scaled_px(6))).h(gui::px(scaled_px(40)));
        return render_splitter(Splitter(gui::ElementId(id))
                                   .neutral(neutral)
                                   .rounded(!neutral)
                                   .cursor(cursor)
                                   .dragging(dragging)
                                   .on_drag_end([](bool, gui::Window&, gui::App&) {}),
            std::move(box));
    };
    auto view = [&](gui::Window&, gui::App&) {
        return gui::into_any_element(gui::div()
                                         .flex()
                                         .flex_row()
                                         .items_center()
                                         .gap(gui::px(scaled_px(24)))
                                         .p(gui::px(scaled_px(16)))
                                         .child(handle("accent-rest", false, false, gui::Cursor::ResizeLeftRight))
                                         .child(handle("accent-hover", false, false, gui::Cursor::ResizeLeftRight))
                                         .child(handle("accent-drag", false, true, gui::Cursor::ResizeLeftRight))
                                         .child(handle("split-hover", false, false, gui::Cursor::ResizeUpDown))
                                         .child(handle("neutral-hover", true, false, gui::Cursor::ResizeLeftRight))
                                         .child(handle("neutral-drag", true, true, gui::Cursor::ResizeLeftRight)));
    };
    for (char const* hovered : { "accent-hover", "split-hover", "neutral-hover" }) {
        test::shoot_all(
            fmt::format("splitter-{}", hovered), { 320, 80 }, view,
            [hovered](test::GalleryWindow& window) {
                auto const b = window.bounds_of(hovered);
                ASSERT_TRUE(b);
                window.move_mouse(b->center());
            },
            [hovered](test::GalleryWindow& window, test::Look const&) {
                Palette const& p = current_palette();
                auto centre = [&](char const* id) {
                    auto const b = window.bounds_of(id);
                    EXPECT_TRUE(b);
                    return b ? window.rgb_at(int(b->center().x), int(b->center().y)) : 0u;
                };
                test::expect_near_rgb(centre("accent-rest"), test::packed(p.background), 2);
                test::expect_near_rgb(centre("accent-drag"), test::packed(accent_color()), 2);
                test::expect_near_rgb(centre("neutral-drag"), test::packed(p.background), 2);
                Color const hover = std::string_view(hovered) == "neutral-hover" ? with_alpha(p.text, p.muted_text)
                                                                                 : with_alpha(accent_color(), 0.55f);
                test::expect_near_rgb(centre(hovered), test::packed(test::over(p.background, hover)), 3);
            });
    }
}

} // namespace
} // namespace vumo::ui
