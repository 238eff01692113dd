// How the Windows window turns the system's input into the framework's: multiple clicks by the
// double-click rules, the caption's hit testing, wheel turns, key names, the backend choice, and
// a press ended by a capture another window took.

#include "gui/element/div.h"
#include "gui/platform/win32/click_counter.h"
#include "gui/platform/win32/frame_hit_test.h"
#include "gui/platform/win32/renderer_choice.h"
#include "gui/platform/win32/virtual_keys.h"
#include "gui/platform/win32/wheel.h"
#include "gui/test/test_window.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vumo::gui {
namespace {

TEST(ClickCounter, CountsPressesByTimeRectangleAndButton)
{
    // Rules: 500 ms, a rectangle of 4 x 4 pixels centred on the previous press.
    struct Press {
        MouseButton button;
        int32_t x;
        int32_t y;
        uint32_t time;
        uint32_t expected;
    };
    struct {
        char const* name;
        std::vector<Press> presses;
    } const cases[] = {
        { "double and triple click",
            { { MouseButton::Left, 10, 10, 1000, 1 }, { MouseButton::Left, 11, 9, 1300, 2 },
                { MouseButton::Left, 12, 8, 1700, 3 } } },
        { "too slow", { { MouseButton::Left, 10, 10, 1000, 1 }, { MouseButton::Left, 10, 10, 1501, 1 } } },
        { "at the time limit", { { MouseButton::Left, 10, 10, 1000, 1 }, { MouseButton::Left, 10, 10, 1500, 2 } } },
        { "outside the rectangle", { { MouseButton::Left, 10, 10, 1000, 1 }, { MouseButton::Left, 13, 10, 1100, 1 } } },
        { "on its edge", { { MouseButton::Left, 10, 10, 1000, 1 }, { MouseButton::Left, 12, 8, 1100, 2 } } },
        { "another button starts afresh",
            { { MouseButton::Left, 10, 10, 1000, 1 }, { MouseButton::Right, 10, 10, 1100, 1 },
                { MouseButton::Right, 10, 10, 1200, 2 } } },
        // The message clock wraps after 49.7 days; 100 ms across the wrap is still a double click.
        { "across the clock's wrap",
            { { MouseButton::Left, 5, 5, 0xFFFFFFC0u, 1 }, { MouseButton::Left, 5, 5, 0x00000024u, 2 } } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ClickCounter counter({ 500, 4, 4 });
        for (auto const& p : c.presses) {
            EXPECT_EQ(counter.press(p.button, p.x, p.y, p.time), p.expected);
            EXPECT_EQ(counter.release(p.button), p.expected);
        }
    }
    ClickCounter counter({ 500, 4, 4 });
    (void)counter.press(MouseButton::Left, 0, 0, 100);
    counter.reset();
    EXPECT_EQ(counter.press(MouseButton::Left, 0, 0, 150), 1u);
}

TEST(FrameHitTest, TopEdgeCornersCaptionAndButtons)
{
    FrameGeometry const normal { { 1000, 700 }, 8, false };
    FrameGeometry const maximized { { 1000, 700 }, 8, true };
    auto const drag = std::optional(WindowControl::Drag);
    auto const close = std::optional(WindowControl::Close);
    struct {
        char const* name;
        Point point;
        FrameGeometry frame;
        std::optional<WindowControl> control;
        FrameHit expected;
    } const cases[] = {
        { "top edge over the caption", { 500, 3 }, normal, drag, FrameHit::Top },
        { "top edge over plain content", { 500, 3 }, normal, std::nullopt, FrameHit::Top },
        { "top left corner", { 10, 2 }, normal, drag, FrameHit::TopLeft },
        { "top right corner, even over the close button", { 990, 2 }, normal, close, FrameHit::TopRight },
        { "close button's upper pixels away from the corner", { 960, 2 }, normal, close, FrameHit::CloseButton },
        { "below the edge: the caption", { 500, 8 }, normal, drag, FrameHit::Caption },
        { "minimize", { 880, 12 }, normal, WindowControl::Minimize, FrameHit::MinimizeButton },
        { "maximize", { 920, 12 }, normal, WindowControl::Maximize, FrameHit::MaximizeButton },
        { "close", { 960, 12 }, normal, close, FrameHit::CloseButton },
        { "content", { 500, 300 }, normal, std::nullopt, FrameHit::Client },
        { "maximized: no resizing at the top", { 500, 2 }, maximized, drag, FrameHit::Caption },
        { "maximized: the corner is the close button", { 999, 0 }, maximized, close, FrameHit::CloseButton },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frame_hit_test(c.point, c.frame, c.control), c.expected);
    }
}

TEST(Wheel, TurnsBecomeLinesOrPages)
{
    WheelSettings const lines { 3, 2, false };
    WheelSettings const pages { 3, 2, true };
    struct {
        char const* name;
        WheelAxis axis;
        int32_t delta;
        WheelSettings settings;
        ScrollDelta expected;
    } const cases[] = {
        { "a notch away from the user", WheelAxis::Vertical, 120, lines, ScrollDelta::lines(0, 3) },
        { "two notches towards the user", WheelAxis::Vertical, -240, lines, ScrollDelta::lines(0, -6) },
        { "a fine wheel's part of a notch", WheelAxis::Vertical, 30, lines, ScrollDelta::lines(0, 0.75f) },
        { "a page a notch", WheelAxis::Vertical, -120, pages, ScrollDelta::pixels(0, -600) },
        { "tilt right moves the content left", WheelAxis::Horizontal, 120, lines, ScrollDelta::lines(-2, 0) },
        { "tilt left", WheelAxis::Horizontal, -60, pages, ScrollDelta::lines(1, 0) },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollDelta const got = wheel_scroll(c.axis, c.delta, c.settings, 600);
        EXPECT_EQ(got.unit, c.expected.unit);
        EXPECT_FLOAT_EQ(got.amount.x, c.expected.amount.x);
        EXPECT_FLOAT_EQ(got.amount.y, c.expected.amount.y);
    }
}

TEST(VirtualKeys, NamesOfKeys)
{
    struct {
        uint32_t vk;
        VirtualKeyKind kind;
        std::string name;
    } const cases[] = {
        { 'A', VirtualKeyKind::Named, "a" },
        { '7', VirtualKeyKind::Named, "7" },
        { 0x67, VirtualKeyKind::Named, "7" }, // number pad 7
        { 0x70, VirtualKeyKind::Named, "f1" },
        { 0x87, VirtualKeyKind::Named, "f24" },
        { 0x0D, VirtualKeyKind::Named, "enter" },
        { 0x21, VirtualKeyKind::Named, "pageup" },
        { 0x5D, VirtualKeyKind::Named, "menu" },
        { 0xA6, VirtualKeyKind::Named, "back" },
        { 0x6D, VirtualKeyKind::Named, "-" }, // number pad minus
        { 0xBB, VirtualKeyKind::LayoutCharacter, "" }, // VK_OEM_PLUS: the layout says
        { 0xE2, VirtualKeyKind::LayoutCharacter, "" }, // VK_OEM_102
        { 0x10, VirtualKeyKind::Modifier, "" },
        { 0xA5, VirtualKeyKind::Modifier, "" }, // right Alt
        { 0x5B, VirtualKeyKind::Modifier, "" },
        { 0xFF, VirtualKeyKind::Unknown, "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(fmt::format("vk {:#x}", c.vk));
        auto const got = virtual_key_name(c.vk);
        EXPECT_EQ(got.kind, c.kind);
        EXPECT_EQ(got.name, c.name);
    }
    EXPECT_EQ(layout_key_name(U'='), "=");
    EXPECT_EQ(layout_key_name(U'Ö'), "\xC3\x96"); // kept as the layout shows it
    EXPECT_EQ(layout_key_name(U'Q'), "q");
    EXPECT_EQ(layout_key_name(0), std::nullopt);
    EXPECT_EQ(layout_key_name(U' '), std::nullopt);
}

TEST(RendererChoice, WineDefaultsToCpuAndTheVariableOverrides)
{
    struct {
        std::optional<std::string_view> value;
        bool wine;
        RendererKind expected;
        bool ignored;
    } const cases[] = {
        { std::nullopt, true, RendererKind::Cpu, false },
        { std::nullopt, false, RendererKind::Direct2D, false },
        { "d2d", true, RendererKind::Direct2D, false },
        { " CPU\n", false, RendererKind::Cpu, false },
        { "", false, RendererKind::Direct2D, false },
        { "opengl", true, RendererKind::Cpu, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(fmt::format("{} wine={}", c.value.value_or("(unset)"), c.wine));
        auto const got = choose_renderer(c.value, c.wine);
        EXPECT_EQ(got.kind, c.expected);
        EXPECT_EQ(got.override_ignored, c.ignored);
    }
}

// A dialog or the system's move loop takes the mouse while the button is held: the pressed style
// goes, and the release that follows later clicks nothing.
TEST(CaptureLost, EndsThePressWithoutAClick)
{
    test::TestApp app;
    int clicks = 0;
    bool pressed_drawn = false;
    test::TestWindow window(app, [&](Window&, App&) -> AnyElement {
        return into_any_element(
            div().size_full().child(div()
                                        .id("button")
                                        .size(px(100))
                                        .bg(rgb(0xFFFFFF))
                                        .active([](StyleBuilder& s) { s.bg(rgb(0x000000)); })
                                        .on_click([&](ClickEvent const&, Window&, App&) { ++clicks; })));
    });
    window.settle();
    auto const pressed = [&] {
        auto const quads = window.renderer().scene().all<Quad>();
        pressed_drawn = !quads.empty() && quads.back()->background.r == 0;
        return pressed_drawn;
    };
    Point const inside { 50, 50 };
    window.send(MouseMoveEvent { inside });
    window.send(MouseDownEvent { MouseButton::Left, inside });
    EXPECT_TRUE(pressed());
    window.send(MouseCaptureLostEvent {});
    EXPECT_FALSE(pressed());
    window.send(MouseUpEvent { MouseButton::Left, inside });
    EXPECT_EQ(clicks, 0);
    // A whole press afterwards clicks as ever.
    window.send(MouseDownEvent { MouseButton::Left, inside });
    window.send(MouseUpEvent { MouseButton::Left, inside });
    EXPECT_EQ(clicks, 1);
}

} // namespace
} // namespace vumo::gui
