// Frames of a headless window: what paint puts into the scene, truncated labels, hover and hover
// groups, the order mouse listeners run in, clicks, wheel scrolling, and state that lives only
// while its element is drawn.

#include "gui/window/window.h"

#include "gui/element/div.h"
#include "gui/element/text.h"
#include "gui/element/view.h"
#include "gui/keys/action.h"
#include "gui/scene/renderer.h"
#include "gui/test/test_app.h"
#include "gui/tests/printers.h"
#include "gui/text/fixed_text_system.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vumo::gui {
namespace {

GUI_ACTION(window_test, SelectNext, "")

using Log = std::vector<std::string>;
using test::TestApp;

Bounds at(float x, float y, float w, float h) { return { { x, y }, { w, h } }; }

void expect_bounds(Bounds actual, Bounds expected)
{
    EXPECT_NEAR(actual.left(), expected.left(), 0.001f);
    EXPECT_NEAR(actual.top(), expected.top(), 0.001f);
    EXPECT_NEAR(actual.width(), expected.width(), 0.001f);
    EXPECT_NEAR(actual.height(), expected.height(), 0.001f);
}

void expect_color(Rgba actual, Rgba expected)
{
    EXPECT_NEAR(actual.r, expected.r, 0.002f);
    EXPECT_NEAR(actual.g, expected.g, 0.002f);
    EXPECT_NEAR(actual.b, expected.b, 0.002f);
    EXPECT_NEAR(actual.a, expected.a, 0.002f);
}

Rgba with_alpha(uint32_t rgb_value, float alpha)
{
    Rgba c = rgb(rgb_value).to_rgba();
    c.a = alpha;
    return c;
}

// A headless window over a test app, drawing with exact text metrics into a recording renderer.
class WindowTest : public ::testing::Test {
protected:
    void open(std::function<AnyElement(Window&, App&)> root, Size viewport = { 400, 300 }, float scale = 1)
    {
        m_root = std::move(root);
        window = std::make_unique<Window>(
            app, text_system, WindowOptions { viewport, scale }, [this](Window& w, App& a) { return m_root(w, a); },
            &renderer);
        window->draw();
        window->draw_until_clean();
    }
    bool send(PlatformInput const& input)
    {
        bool const taken = window->dispatch_input(input);
        window->draw_until_clean();
        return taken;
    }
    void move_to(Point p) { send(MouseMoveEvent { p }); }
    void press(Point p, MouseButton button = MouseButton::Left, uint32_t count = 1)
    {
        send(MouseMoveEvent { p });
        send(MouseDownEvent { button, p, {}, count });
    }
    void release(Point p, MouseButton button = MouseButton::Left, uint32_t count = 1)
    {
        send(MouseMoveEvent { p });
        send(MouseUpEvent { button, p, {}, count });
    }
    void wheel(Point p, float lines)
    {
        send(MouseMoveEvent { p });
        send(ScrollWheelEvent { p, {}, ScrollDelta::lines(0, lines) });
    }

    Quad const* quad_at(Bounds b) const
    {
        for (auto const* q : window->scene().all<Quad>())
            if (q->bounds == b)
                return q;
        return nullptr;
    }
    std::optional<Bounds> bounds_of(std::initializer_list<ElementId> path) const
    {
        auto record = window->element(GlobalElementId::from_path(path));
        return record ? std::optional<Bounds>(record->bounds) : std::nullopt;
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (auto const* run : window->scene().all<GlyphRun>())
            out.emplace_back(run->text());
        return out;
    }

    TestApp app;
    FixedTextSystem text_system;
    RecordingRenderer renderer;
    std::unique_ptr<Window> window;

private:
    std::function<AnyElement(Window&, App&)> m_root;
};

TEST_F(WindowTest, PaintsBoxesBordersAndTextWithOpacityAndClips)
{
    open([](Window&, App&) -> AnyElement {
        return div().size_full().child(
            div()
                .id("panel")
                .absolute()
                .left(px(10))
                .top(px(20))
                .w(px(100))
                .h(px(50))
                .bg(rgb(0x336699))
                .border_1()
                .border_color(rgb(0xFF0000))
                .rounded(4)
                .opacity(0.5f)
                .overflow_hidden()
                .child(div().id("wide").w(px(200)).h(px(10)).bg(rgb(0x00FF00)))
                .child(div().text_size(px(10)).text_color(rgb(0x102030)).child("Hi"))
                .child(div().id("gone").display_none().size(px(30)).bg(rgb(0xFFFFFF)).child("Gone")));
    });

    auto const& scene = window->scene();
    auto const& primitives = scene.primitives();
    auto quad_primitive = [&](Bounds b) {
        return std::find_if(primitives.begin(), primitives.end(), [&](Primitive const& p) {
            auto const* q = std::get_if<Quad>(&p.item);
            return q && q->bounds == b;
        });
    };
    auto const panel = quad_primitive(at(10, 20, 100, 50));
    ASSERT_NE(panel, primitives.end());
    Quad const& panel_quad = std::get<Quad>(panel->item);
    expect_color(panel_quad.background, with_alpha(0x336699, 1));
    expect_color(panel_quad.border_color, with_alpha(0xFF0000, 1));
    EXPECT_EQ(panel_quad.border_widths, Edges<float>::all(1));
    EXPECT_EQ(panel_quad.radii, Corners<float>::all(4));
    // The half-transparent panel and all it holds are one layer: drawn together, then faded.
    EXPECT_FLOAT_EQ(scene.layer_opacity(panel->layer), 0.5f);

    // The child is wider than the panel: it is clipped to the panel's padding box, whose corners
    // are the panel's less its border, and drawn in the panel's layer.
    auto const wide = quad_primitive(at(11, 21, 200, 10));
    ASSERT_NE(wide, primitives.end());
    expect_bounds(wide->clip.bounds, at(11, 21, 98, 48));
    EXPECT_EQ(wide->clip.corner_radii, Corners<float>::all(3));
    expect_color(std::get<Quad>(wide->item).background, with_alpha(0x00FF00, 1));
    EXPECT_EQ(wide->layer, panel->layer);

    // "Hi" at 10 px: a 12 px line below the 10 px child; its 8 px ascent sits 1 px down.
    auto const runs = scene.all<GlyphRun>();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]->text(), "Hi");
    EXPECT_EQ(runs[0]->origin, (Point { 11, 31 + 1 + 8 }));
    EXPECT_FLOAT_EQ(runs[0]->font_size(), 10);
    expect_color(runs[0]->color, with_alpha(0x102030, 1));

    expect_bounds(*bounds_of({ "panel" }), at(10, 20, 100, 50));
    expect_bounds(*bounds_of({ "panel", "wide" }), at(11, 21, 200, 10));
    EXPECT_FALSE(bounds_of({ "panel", "gone" })); // not displayed: not drawn, not found
    EXPECT_EQ(renderer.frame_count(), window->frame_count());
}

// A label that does not fit ends in "…"; one that fits is drawn as it is; the shaped lines
// come from the cache on the next frame.
TEST_F(WindowTest, TruncatesLabelsThatDoNotFit)
{
    struct Case {
        char const* label;
        float width;
        char const* drawn;
    } const cases[] = {
        { "Properties", 60, "P\xE2\x80\xA6" }, // 20 px for the label: one 7.2 px character and "…"
        { "Open", 80, "Open" }, { "Go to folder", 100, "Go to f\xE2\x80\xA6" }, // 60 px for the label
        { "Go to folder", 92, "Go to\xE2\x80\xA6" }, // 52 px: "Go to f…" is 57.6, and the space goes
        { "Properties", 30, "\xE2\x80\xA6" }, // 2 px for the label: only the ellipsis
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.label);
        open([&](Window&, App&) -> AnyElement {
            return div().flex().items_start().child(div()
                                                        .flex()
                                                        .items_center()
                                                        .gap(px(6))
                                                        .h(px(26))
                                                        .p_x(px(8))
                                                        .border_1()
                                                        .w(px(c.width))
                                                        .text_size(px(12))
                                                        .child(div().size(px(16)).flex_none())
                                                        .child(div().min_w(px(0)).truncate().child(c.label)));
        });
        EXPECT_EQ(texts(), std::vector<std::string> { c.drawn });
        size_t const shaped = text_system.shaped_count();
        window->refresh();
        window->draw();
        EXPECT_EQ(text_system.shaped_count(), shaped);
    }
}

TEST_F(WindowTest, HoverGroupsOcclusionAndCursor)
{
    Hsla const row_color = rgb(0xEEEEEE);
    Hsla const row_hover = rgb(0xDDDDDD);
    Hsla const icon_color = rgb(0x888888);
    Hsla const icon_hover = rgb(0x111111);
    open([&](Window&, App&) -> AnyElement {
        return div()
            .size_full()
            .child(div()
                       .id("row")
                       .w(px(200))
                       .h(px(40))
                       .group("row")
                       .cursor(Cursor::PointingHand)
                       .bg(row_color)
                       .hover([&](StyleBuilder& s) { s.bg(row_hover); })
                       .child(div()
                                  .id("icon")
                                  .size(px(16))
                                  .bg(icon_color)
                                  .group_hover("row", [&](StyleBuilder& s) { s.bg(icon_hover); })))
            .child(div().id("cover").absolute().left(px(150)).top(px(0)).w(px(100)).h(px(100)).occlude());
    });

    struct Case {
        char const* where;
        Point position;
        Hsla row;
        Hsla icon;
        Cursor cursor;
    } const cases[] = {
        { "over the row", { 10, 10 }, row_hover, icon_hover, Cursor::PointingHand },
        { "over the cover on the row", { 170, 10 }, row_color, icon_color, Cursor::Arrow },
        { "back on the row", { 100, 30 }, row_hover, icon_hover, Cursor::PointingHand },
        { "below the row", { 10, 200 }, row_color, icon_color, Cursor::Arrow },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.where);
        move_to(c.position);
        EXPECT_FALSE(window->is_dirty());
        auto const* row = quad_at(at(0, 0, 200, 40));
        auto const* icon = quad_at(at(0, 0, 16, 16));
        ASSERT_TRUE(row && icon);
        expect_color(row->background, c.row.to_rgba());
        expect_color(icon->background, c.icon.to_rgba());
        EXPECT_EQ(window->cursor(), c.cursor);
    }

    // Leaving the window unhovers.
    move_to({ 10, 10 });
    send(MouseExitedEvent {});
    expect_color(quad_at(at(0, 0, 200, 40))->background, row_color.to_rgba());
}

// Capture listeners run from the back to the front, bubble listeners from the front to the back;
// a listener that stops the event ends its travel.
TEST_F(WindowTest, MouseListenersCaptureThenBubble)
{
    struct Case {
        char const* stopper; // the listener that stops the event, if any
        Log expected;
    } const cases[] = {
        { "", { "outer capture", "inner capture", "inner bubble", "outer bubble" } },
        { "inner capture", { "outer capture", "inner capture" } },
        { "inner bubble", { "outer capture", "inner capture", "inner bubble" } },
        { "outer capture", { "outer capture" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.stopper);
        Log log;
        auto listener = [&](std::string name) {
            return [&log, name, stopper = std::string(c.stopper)](MouseDownEvent const&, Window& w, App&) {
                log.push_back(name);
                if (name == stopper)
                    w.stop_propagation();
            };
        };
        open([&](Window&, App&) -> AnyElement {
            return div()
                .id("outer")
                .size(px(100))
                .capture_mouse_down(listener("outer capture"))
                .on_any_mouse_down(listener("outer bubble"))
                .child(div()
                           .id("inner")
                           .size(px(50))
                           .capture_mouse_down(listener("inner capture"))
                           .on_any_mouse_down(listener("inner bubble")));
        });
        press({ 10, 10 });
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(WindowTest, ClicksNeedPressAndReleaseOnTheSameElement)
{
    Point const a { 10, 10 };
    Point const b { 110, 10 };
    Point const inner { 20, 20 };
    Point const outside { 300, 300 };
    struct Step {
        bool down;
        Point position;
        uint32_t count = 1;
    };
    struct Case {
        char const* what;
        std::vector<Step> steps;
        Log expected;
    } const cases[] = {
        { "press and release on a", { { true, a }, { false, a } }, { "a 1" } },
        { "the second press of a double click", { { true, a, 2 }, { false, a, 2 } }, { "a 2" } },
        { "released on another element", { { true, a }, { false, b } }, {} },
        { "released outside, then pressed elsewhere", { { true, a }, { false, outside }, { true, b }, { false, a } },
            {} },
        { "pressed elsewhere, released on a", { { true, outside }, { false, a } }, {} },
        { "a child that stops the event keeps the click from its parent", { { true, inner }, { false, inner } },
            { "inner 1" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        Log log;
        auto clicked = [&log](std::string name, bool stop) {
            return [&log, name, stop](ClickEvent const& e, Window& w, App&) {
                log.push_back(fmt::format("{} {}", name, e.click_count()));
                if (stop)
                    w.stop_propagation();
            };
        };
        open([&](Window&, App&) -> AnyElement {
            return div()
                .flex()
                .child(div()
                           .id("a")
                           .size(px(100))
                           .p(px(15))
                           .on_click(clicked("a", false))
                           .child(div().id("inner").size(px(10)).on_click(clicked("inner", true))))
                .child(div().id("b").size(px(100)).on_click(clicked("b", false)));
        });
        for (auto const& step : c.steps) {
            if (step.down)
                press(step.position, MouseButton::Left, step.count);
            else
                release(step.position, MouseButton::Left, step.count);
        }
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(WindowTest, PressedStyleLastsUntilRelease)
{
    open([](Window&, App&) -> AnyElement {
        return div().child(
            div().id("button").size(px(50)).bg(rgb(0xCCCCCC)).active([](StyleBuilder& s) { s.bg(rgb(0x999999)); }));
    });
    press({ 10, 10 });
    expect_color(quad_at(at(0, 0, 50, 50))->background, rgb(0x999999).to_rgba());
    // Released outside: pressed no longer.
    release({ 200, 200 });
    expect_color(quad_at(at(0, 0, 50, 50))->background, rgb(0xCCCCCC).to_rgba());
}

// The wheel goes to the innermost scrolling box under the pointer that can move; offsets stay
// within the content.
TEST_F(WindowTest, WheelScrollsTheInnermostScrollingBox)
{
    ScrollHandle outer_handle;
    ScrollHandle inner_handle;
    ScrollHandle short_handle;
    open([&](Window&, App&) -> AnyElement {
        return div()
            .id("outer")
            .w(px(200))
            .h(px(100))
            .overflow_y_scroll()
            .track_scroll(outer_handle)
            .child(div()
                       .id("inner")
                       .h(px(50))
                       .overflow_y_scroll()
                       .track_scroll(inner_handle)
                       .child(div().id("tall").h(px(150)).bg(rgb(0x00AA00))))
            .child(div().id("short").h(px(50)).overflow_y_scroll().track_scroll(short_handle).child(div().h(px(20))))
            .child(div().h(px(200)));
    });
    EXPECT_EQ(outer_handle.max_offset().y, 200);
    EXPECT_EQ(inner_handle.max_offset().y, 100);

    wheel({ 10, 10 }, -2); // 40 px down inside the inner box
    EXPECT_EQ(inner_handle.offset().y, -40);
    EXPECT_EQ(outer_handle.offset().y, 0);
    expect_bounds(*bounds_of({ "outer", "inner", "tall" }), at(0, -40, 200, 150));

    wheel({ 10, 10 }, -100); // far past the end: the inner box stops at its end, and keeps the wheel
    EXPECT_EQ(inner_handle.offset().y, -100);
    EXPECT_EQ(outer_handle.offset().y, 0);

    wheel({ 10, 70 }, -1); // over a box whose content fits: the outer box scrolls
    EXPECT_EQ(short_handle.offset().y, 0);
    EXPECT_EQ(outer_handle.offset().y, -20);
    expect_bounds(*bounds_of({ "outer", "inner" }), at(0, -20, 200, 50));

    inner_handle.scroll_to_item(0);
    outer_handle.scroll_to_item(1); // the short box, 50 to 100: in view already
    window->refresh();
    window->draw();
    EXPECT_EQ(inner_handle.offset().y, 0);
    EXPECT_EQ(outer_handle.offset().y, -20);
    outer_handle.scroll_to_item(2); // the 200 px block, taller than the view: its top shows
    window->refresh();
    window->draw();
    EXPECT_EQ(outer_handle.offset().y, -100);
}

struct Model {
    bool show = true;
    int renders = 0;
};

// The scroll position is kept while the box is drawn, and dropped once a frame leaves it out;
// notifying an entity the render read asks for a frame.
TEST_F(WindowTest, StateLivesWhileItsElementIsDrawn)
{
    auto model = app.make<Model>([](Context<Model>&) { return Model {}; });
    open([&](Window&, App& a) -> AnyElement {
        auto root = div().size_full();
        if (model.read(a).show)
            root.child(div().id("box").h(px(50)).overflow_y_scroll().child(div().id("content").h(px(200))));
        return root;
    });
    auto content_top = [&] { return window->element(GlobalElementId::from_path({ "box", "content" }))->bounds.top(); };
    auto set_show = [&](bool show) {
        model.update(app, [show](Model& m, Context<Model>& cx) {
            m.show = show;
            cx.notify();
        });
    };

    wheel({ 10, 10 }, -1);
    EXPECT_EQ(content_top(), -20);
    window->refresh();
    window->draw();
    EXPECT_EQ(content_top(), -20);

    EXPECT_FALSE(window->is_dirty());
    set_show(false);
    EXPECT_TRUE(window->is_dirty());
    window->draw_until_clean();
    EXPECT_FALSE(window->element(GlobalElementId::from_path({ "box" })));

    set_show(true);
    window->draw_until_clean();
    EXPECT_EQ(content_top(), 0);
}

// A row that decides what to show from its width in the previous frame: an invisible child,
// 100 % of the row, writes the width it was laid out at and asks for one more frame when it
// changed. A new window shows everything first, and a resize is followed by one more frame.
TEST_F(WindowTest, MeasuringChildSeesTheWidthOfTheLastFrame)
{
    auto width = std::make_shared<float>(0);
    int frames_with_button = 0;
    open([&](Window&, App&) -> AnyElement {
        bool const show_button = *width <= 0 || *width >= 300;
        frames_with_button += show_button;
        return div()
            .id("row")
            .relative()
            .flex()
            .h(px(48))
            .child(div().absolute().size_full().on_layout([width](Bounds bounds, Window& w, App&) {
                if (bounds.width() != *width) {
                    *width = bounds.width();
                    w.refresh();
                }
            }))
            .when(show_button, [](Div& d) { d.child(div().id("button").size(px(32))); });
    });
    EXPECT_EQ(*width, 400);
    EXPECT_TRUE(bounds_of({ "row", "button" }));
    EXPECT_EQ(window->frame_count(), 2u);

    window->resize({ 250, 300 }, 1);
    EXPECT_EQ(window->draw_until_clean(), 2);
    EXPECT_EQ(*width, 250);
    EXPECT_FALSE(bounds_of({ "row", "button" }));
}

// The system asks which caption role a point has: the topmost element under it decides.
TEST_F(WindowTest, WindowControlAreasForTheCaption)
{
    open([](Window&, App&) -> AnyElement {
        return div()
            .flex()
            .h(px(48))
            .child(div()
                       .id("drag")
                       .flex_1()
                       .h_full()
                       .window_control_area(WindowControl::Drag)
                       .child(div().id("tab").w(px(100)).h_full().on_click([](ClickEvent const&, Window&, App&) {})))
            .child(div().id("close").w(px(32)).h_full().window_control_area(WindowControl::Close));
    });
    struct Case {
        Point where;
        std::optional<WindowControl> control;
    } const cases[] = {
        { { 200, 10 }, WindowControl::Drag },
        // The tab lies on the drag area and takes its own clicks: no role, or the system would
        // take the press away from it.
        { { 50, 10 }, std::nullopt },
        { { 380, 10 }, WindowControl::Close },
        { { 200, 100 }, std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(fmt::format("{}, {}", c.where.x, c.where.y));
        EXPECT_EQ(window->window_control_at(c.where), c.control);
    }
}

// The hooks elements give the keyboard: a press focuses the innermost focusable element, actions
// travel the focus path through key contexts, Tab steps through the tab stops, Enter clicks the
// focused element, and focus reached by the keyboard shows.
TEST_F(WindowTest, ElementsTakeFocusActionsAndKeyboardClicks)
{
    FocusHandle list_focus;
    FocusHandle field_focus;
    list_focus.tab_stop(true);
    field_focus.tab_stop(true);
    Log log;
    auto note = [&log](std::string what) {
        return [&log, what](window_test::SelectNext const&, Window&, App&) { log.push_back(what); };
    };
    open([&](Window&, App&) -> AnyElement {
        return div()
            .flex()
            .key_context("Pane")
            .on_action<window_test::SelectNext>(note("pane"))
            .child(div()
                       .id("list")
                       .key_context("FileList")
                       .track_focus(list_focus)
                       .size(px(100))
                       .focus_visible([](StyleBuilder& s) { s.bg(rgb(0x0000FF)); })
                       .on_action<window_test::SelectNext>(note("list"))
                       .on_click([&log](ClickEvent const& e, Window&, App&) {
                           log.push_back(e.from_keyboard ? "list keyboard click" : "list click");
                       }))
            .child(div().id("field").track_focus(field_focus).size(px(100)));
    });

    auto ring_shown = [&] { return quad_at(at(0, 0, 100, 100)) != nullptr; };
    press({ 10, 10 });
    release({ 10, 10 });
    EXPECT_TRUE(window->keyboard().is_focused(list_focus));
    EXPECT_FALSE(ring_shown()); // focus by the pointer is not shown
    EXPECT_TRUE(window->dispatch_action(window_test::SelectNext {}));

    press({ 150, 10 });
    release({ 150, 10 });
    EXPECT_TRUE(window->keyboard().is_focused(field_focus));
    EXPECT_TRUE(window->dispatch_action(window_test::SelectNext {}));

    EXPECT_TRUE(window->focus_next()); // wraps round to the list
    window->draw_until_clean();
    EXPECT_TRUE(window->keyboard().is_focused(list_focus));
    auto const enter = *Keystroke::parse("enter");
    EXPECT_TRUE(send(KeyDownEvent { enter }));
    send(KeyUpEvent { enter });
    EXPECT_TRUE(ring_shown()); // after a key it is

    EXPECT_EQ(log, (Log { "list click", "list", "pane", "list keyboard click" }));
}

struct CounterView {
    int count = 0;
    AnyElement render(Window&, Context<CounterView>&)
    {
        return div().id("counter").w(px(10.0f * (count + 1))).h(px(10));
    }
};

// A view inside another element: the window records that it read it, so notifying it redraws.
TEST_F(WindowTest, NestedViewsRedrawWhenNotified)
{
    auto counter = app.make<CounterView>([](Context<CounterView>&) { return CounterView {}; });
    open([&](Window&, App&) -> AnyElement { return div().flex().child(counter); });
    EXPECT_EQ(bounds_of({ "counter" })->width(), 10);
    counter.update(app, [](CounterView& v, Context<CounterView>& cx) {
        v.count = 2;
        cx.notify();
    });
    EXPECT_TRUE(window->is_dirty());
    window->draw_until_clean();
    EXPECT_EQ(bounds_of({ "counter" })->width(), 30);
}

} // namespace
} // namespace vumo::gui
