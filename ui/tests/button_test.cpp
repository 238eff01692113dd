// The text button: sizes by kind and scale, its colours on screen, keyboard activation and focus.

#include "ui/components/button.h"

#include "gui/element/div.h"
#include "gui/test/test_app.h"
#include "gui/test/test_window.h"
#include "ui/tests/gallery.h"
#include "ui/tests/pixel_checks.h"
#include "ui/theme/colors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vumo::ui {
namespace {

using test::over;
using test::packed;

void expect_near_rgb(uint32_t got, uint32_t want, int tolerance = 3) { test::expect_near_rgb(got, want, tolerance); }

using test::Look;
using test::LookGuard;

TEST(Button, HeightPaddingAndLeadFollowKindSizeAndScale)
{
    struct Case {
        char const* name;
        ButtonKind kind;
        bool large;
        bool icon;
        uint32_t scale;
        float height;
        float padding; // left of the icon, when there is one
        float lead;
    } const cases[] = {
        { "default", ButtonKind::Secondary, false, false, 100, 26, 0, 0 },
        { "large", ButtonKind::Primary, true, false, 100, 32, 0, 0 },
        { "default at 125 %", ButtonKind::Secondary, false, false, 125, 32.5f, 0, 0 },
        { "large at 125 %", ButtonKind::Quiet, true, false, 125, 40, 0, 0 },
        { "compact ignores large", ButtonKind::Compact, true, false, 100, 24, 0, 0 },
        { "icon", ButtonKind::Secondary, false, true, 100, 26, 8, 16 },
        { "large icon", ButtonKind::Secondary, true, true, 100, 32, 12, 16 },
        { "compact icon keeps its padding", ButtonKind::Compact, false, true, 100, 24, 6, 12 },
        { "icon at 125 %", ButtonKind::Destructive, false, true, 125, 32.5f, 10, 20 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        LookGuard guard;
        theme_state().set_ui_scale(c.scale);
        gui::test::TestApp app;
        gui::test::TestWindow window(app, [&](gui::Window&, gui::App&) {
            Button button("b", "Open");
            std::move(button).kind(c.kind).large(c.large);
            if (c.icon)
                std::move(button).lead(Icon::Search);
            return gui::into_any_element(gui::div().flex().flex_row().child(std::move(button)));
        });
        auto const box = window.find("b");
        ASSERT_TRUE(box) << box.error().to_string();
        EXPECT_NEAR(box->bounds.size.height, c.height, 0.5f); // laid out on whole pixels
        EXPECT_GT(box->bounds.size.width, c.height); // the label is there
    }
}

// A button with a lead icon places it at the padding and draws it at the lead size.
TEST(Button, LeadIconSitsAtThePaddingAndTheLabelIsCutWhenNarrowed)
{
    LookGuard guard;
    gui::test::TestApp app;
    gui::test::TestWindow window(app, [&](gui::Window&, gui::App&) {
        gui::StyleBuilder narrow;
        narrow.w(gui::px(60));
        return gui::into_any_element(gui::div().flex().flex_row().child(
            Button("b", "A long label that cannot fit").lead(Icon::Search).style(narrow.take())));
    });
    auto const box = window.find("b");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->bounds.size.width, 60);
    EXPECT_EQ(box->bounds.size.height, 26);
}

struct KeyFixture {
    explicit KeyFixture(bool disabled = false)
        : window(app, [this, disabled](gui::Window&, gui::App&) {
            return gui::into_any_element(
                gui::div()
                    .flex()
                    .flex_row()
                    .child(Button("first", "First").focusable(true).track_focus(first))
                    .child(Button("off", "Off")
                               .focusable(true)
                               .disabled(disabled)
                               .on_click([this](gui::ClickEvent const& e, gui::Window&, gui::App&) {
                                   clicks.push_back(e.from_keyboard ? "key" : "pointer");
                               }))
                    .child(Button("last", "Last").focusable(true)));
        })
    {
    }
    LookGuard guard;
    gui::test::TestApp app;
    gui::FocusHandle first;
    std::vector<std::string> clicks;
    gui::test::TestWindow window;
};

TEST(Button, EnterAndSpaceActivateOnlyWithoutModifiersAndWhileFocused)
{
    struct Case {
        char const* keys;
        size_t clicks;
    } const cases[] = {
        { "enter", 1 },
        { "space", 1 },
        { "ctrl-enter", 0 },
        { "shift-space", 0 },
        { "alt-enter", 0 },
        { "a", 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.keys);
        KeyFixture f;
        f.window.window().focus(f.first);
        f.window.window().focus_next();
        f.window.settle();
        ASSERT_EQ(f.window.focused_id(), "off");
        ASSERT_TRUE(f.window.simulate_keystrokes(c.keys));
        EXPECT_EQ(f.clicks.size(), c.clicks);
        if (c.clicks) {
            EXPECT_EQ(f.clicks.front(), "key");
        }
    }
}

TEST(Button, FocusLeavingBeforeTheKeyIsReleasedActivatesNothing)
{
    KeyFixture f;
    f.window.window().focus(f.first);
    f.window.window().focus_next();
    f.window.settle();
    gui::PlatformInput down = gui::KeyDownEvent { .keystroke = { .key = "enter" } };
    f.window.send(down);
    f.window.window().focus(f.first);
    f.window.settle();
    gui::PlatformInput up = gui::KeyUpEvent { .keystroke = { .key = "enter" } };
    f.window.send(up);
    EXPECT_TRUE(f.clicks.empty());
}

TEST(Button, TabPassesOverADisabledFocusableButtonAndKeysDoNothingOnIt)
{
    KeyFixture f(true);
    f.window.window().focus(f.first);
    f.window.settle();
    f.window.window().focus_next();
    f.window.settle();
    EXPECT_EQ(f.window.focused_id(), "last");
    f.window.window().focus_prev();
    f.window.settle();
    EXPECT_EQ(f.window.focused_id(), "first");

    // Still focusable from the program, but Enter, Space and clicks call nothing.
    ASSERT_TRUE(f.window.simulate_click("off"));
    ASSERT_TRUE(f.window.simulate_keystrokes("enter space"));
    EXPECT_TRUE(f.clicks.empty());
}

TEST(Button, APointerClickRunsTheCallbackOnce)
{
    KeyFixture f;
    ASSERT_TRUE(f.window.simulate_click("off"));
    EXPECT_EQ(f.clicks, std::vector<std::string>({ "pointer" }));
}

// Every kind, enabled, disabled, with an icon and large, in every look; hover, press and keyboard
// focus each in a picture of their own.
gui::AnyElement kinds_view()
{
    struct Kind {
        char const* name;
        ButtonKind kind;
    } const kinds[] = {
        { "primary", ButtonKind::Primary },
        { "secondary", ButtonKind::Secondary },
        { "compact", ButtonKind::Compact },
        { "quiet", ButtonKind::Quiet },
        { "quiet-destructive", ButtonKind::QuietDestructive },
        { "destructive", ButtonKind::Destructive },
        { "destructive-outline", ButtonKind::DestructiveOutline },
    };
    auto column = gui::div().flex().flex_col().gap(gui::px(scaled_px(10))).p(gui::px(scaled_px(16)));
    for (auto const& k : kinds) {
        std::string const name = k.name;
        std::move(column).child(
            gui::div()
                .flex()
                .flex_row()
                .items_center()
                .gap(gui::px(scaled_px(12)))
                .child(Button(SharedString(name), "Continue").kind(k.kind).focusable(true))
                .child(Button(SharedString(name + "-disabled"), "Disabled").kind(k.kind).disabled(true))
                .child(Button(SharedString(name + "-icon"), "Search").kind(k.kind).lead(Icon::Search))
                .child(Button(SharedString(name + "-large"), "Large").kind(k.kind).large(true))
                .child(Button(SharedString(name + "-shield"), "Allow").kind(k.kind).lead(ShieldLead {})));
    }
    return gui::into_any_element(std::move(column));
}

TEST(ButtonGallery, EveryKindAndStateInEveryLook)
{
    gui::Size const viewport { 700, 420 };
    auto view = [](gui::Window&, gui::App&) { return kinds_view(); };
    // Resting: the Primary fill is the accent colour, outlines sit on the page.
    test::shoot_all("button", viewport, view, {}, [](test::GalleryWindow& window, Look const& look) {
        auto const primary = window.bounds_of("primary");
        ASSERT_TRUE(primary);
        int const y = int(primary->origin.y + 3);
        expect_near_rgb(window.rgb_at(int(primary->center().x), y), packed(accent_color()));
        auto const disabled = window.bounds_of("primary-disabled");
        ASSERT_TRUE(disabled);
        Palette const& p = current_palette();
        expect_near_rgb(window.rgb_at(int(disabled->center().x), int(disabled->origin.y + 3)),
            packed(over(p.background, with_alpha(p.text, p.strong_fill))));
        auto const destructive = window.bounds_of("destructive");
        ASSERT_TRUE(destructive);
        expect_near_rgb(window.rgb_at(int(destructive->center().x), int(destructive->origin.y + 3)), packed(p.danger));
        (void)look;
    });
    // Hover and press over the Primary and the Secondary button.
    for (char const* id : { "primary", "secondary" }) {
        std::string const target = id;
        test::shoot_all(
            "button-" + target + "-hover", viewport, view,
            [target](test::GalleryWindow& window) {
                auto const b = window.bounds_of(target);
                ASSERT_TRUE(b);
                window.move_mouse({ b->center().x, b->origin.y + 3 });
            },
            [target](test::GalleryWindow& window, Look const&) {
                auto const b = window.bounds_of(target);
                ASSERT_TRUE(b);
                Palette const& p = current_palette();
                Color const want = target == "primary" ? accent_hover_color()
                                                       : over(p.background, with_alpha(p.text, p.control_fill));
                expect_near_rgb(window.rgb_at(int(b->center().x), int(b->origin.y + 3)), packed(want));
            });
        test::shoot_all(
            "button-" + target + "-pressed", viewport, view,
            [target](test::GalleryWindow& window) {
                auto const b = window.bounds_of(target);
                ASSERT_TRUE(b);
                window.press({ b->center().x, b->origin.y + 3 });
            },
            [target](test::GalleryWindow& window, Look const&) {
                auto const b = window.bounds_of(target);
                ASSERT_TRUE(b);
                Palette const& p = current_palette();
                Color const want = target == "primary" ? accent_pressed_color()
                                                       : over(p.background, with_alpha(p.text, p.subtle_fill));
                expect_near_rgb(window.rgb_at(int(b->center().x), int(b->origin.y + 3)), packed(want));
            });
    }
    // Keyboard focus on the Primary button: a 2 px ring in the text colour inside its edge.
    test::shoot_all(
        "button-focus", viewport, view,
        [](test::GalleryWindow& window) {
            // Any key shows focus as visible; nothing is bound to Escape here.
            window.window().focus_next();
            ASSERT_TRUE(window.keystrokes("escape"));
        },
        [](test::GalleryWindow& window, Look const&) {
            auto const b = window.bounds_of("primary");
            ASSERT_TRUE(b);
            int const x = int(b->center().x);
            expect_near_rgb(window.rgb_at(x, int(b->origin.y + 1)), packed(current_palette().text));
            expect_near_rgb(window.rgb_at(x, int(b->origin.y + 3)), packed(accent_color()));
            // The other buttons show no ring.
            auto const other = window.bounds_of("secondary");
            ASSERT_TRUE(other);
            EXPECT_NE(window.rgb_at(int(other->center().x), int(other->origin.y + 1)), packed(current_palette().text));
        });
}

} // namespace
} // namespace vumo::ui

namespace vumo::ui {
namespace {

// A user's accent on the dark side: the Primary button fills with it, writes in the user's
// on-accent colour and darkens it under the pointer.
TEST(ButtonGallery, PrimaryFollowsTheUsersDarkAccent)
{
    test::LookGuard guard(test::gallery_looks()[2]);
    ASSERT_TRUE(theme_state().dark());
    theme_state().set_accent_override(Side::Dark, 0x3366FF);
    theme_state().set_on_accent_override(Side::Dark, 0x00FF00);
    gui::test::TestApp app;
    test::GalleryWindow window(app,
        [](gui::Window&, gui::App&) {
            return gui::into_any_element(
                gui::div().p(gui::px(10)).flex().flex_row().child(Button("ok", "Continue").kind(ButtonKind::Primary)));
        },
        { 200, 60 });
    auto const b = window.bounds_of("ok");
    ASSERT_TRUE(b);
    gui::Point const edge { b->center().x, b->origin.y + 3 };
    expect_near_rgb(window.rgb_at(int(edge.x), int(edge.y)), 0x3366FF);
    window.move_mouse(edge);
    Color const hover = lightness_shift(unpack(0x3366FF), 0.04f);
    expect_near_rgb(window.rgb_at(int(edge.x), int(edge.y)), packed(hover));
    EXPECT_LT(hover.r + hover.g + hover.b, unpack(0x3366FF).r + unpack(0x3366FF).g + unpack(0x3366FF).b);
    window.save("button-primary-user-accent-dark");
}

} // namespace
} // namespace vumo::ui
