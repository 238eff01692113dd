// Switches and check boxes: what a click reports, where the thumb sits, their colours on screen.

#include "ui/components/switch.h"

#include "gui/element/div.h"
#include "gui/test/test_app.h"
#include "gui/test/test_window.h"
#include "ui/components/checkbox.h"
#include "ui/motion/motion.h"
#include "ui/tests/gallery.h"
#include "ui/tests/pixel_checks.h"
#include "ui/theme/colors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace vumo::ui {
namespace {

using test::over;
using test::packed;

void expect_near_rgb(uint32_t got, uint32_t want, int tolerance = 3) { test::expect_near_rgb(got, want, tolerance); }

using test::Look;
using test::LookGuard;

// A view that keeps a switch's value and stores what the switch reports.
struct SwitchFixture {
    explicit SwitchFixture(bool disabled = false)
        : window(app, [this, disabled](gui::Window&, gui::App&) {
            return gui::into_any_element(
                gui::div()
                    .flex()
                    .flex_row()
                    .p(gui::px(10))
                    .child(Switch("sw", on).focusable(true).disabled(disabled).on_change(
                        [this](bool value, gui::Window& w, gui::App&) {
                            reported.push_back(value);
                            on = value;
                            w.refresh();
                        }))
                    .child(Switch("other", false).on_change([](bool, gui::Window&, gui::App&) {})));
        })
    {
        record_switch_toggle({}, 0);
    }
    ~SwitchFixture() { record_switch_toggle({}, 0); }

    float thumb_offset() const
    {
        auto const track = window.find("sw");
        auto const thumb = window.find("sw", "thumb");
        EXPECT_TRUE(track && thumb);
        return track && thumb ? thumb->bounds.origin.x - track->bounds.origin.x : -1;
    }

    LookGuard guard;
    gui::test::TestApp app;
    bool on = false;
    std::vector<bool> reported;
    gui::test::TestWindow window;
};

TEST(Switch, ClicksReportTheOtherValueAndNumberTheToggles)
{
    set_animations_enabled(false);
    SwitchFixture f;
    ASSERT_TRUE(f.window.simulate_click("sw"));
    ASSERT_TRUE(last_toggled_switch());
    EXPECT_EQ(last_toggled_switch()->id, gui::ElementId("sw"));
    EXPECT_EQ(last_toggled_switch()->number, 0u);
    ASSERT_TRUE(f.window.simulate_click("sw"));
    ASSERT_TRUE(f.window.simulate_click("other"));
    EXPECT_EQ(f.reported, std::vector<bool>({ true, false }));
    EXPECT_EQ(last_toggled_switch()->id, gui::ElementId("other"));
    EXPECT_EQ(last_toggled_switch()->number, 2u);
    record_switch_toggle({}, 0);
    ASSERT_TRUE(f.window.simulate_click("sw"));
    EXPECT_EQ(last_toggled_switch()->number, 0u);

    // From the keyboard: Enter and Space without modifiers on the focused track.
    f.window.window().focus_next();
    f.window.settle();
    ASSERT_EQ(f.window.focused_id(), "sw");
    f.reported.clear();
    ASSERT_TRUE(f.window.simulate_keystrokes("enter ctrl-space space shift-enter"));
    EXPECT_EQ(f.reported.size(), 2u);
    set_animations_enabled(true);
}

TEST(Switch, ADisabledSwitchTakesNoFocusClickOrKey)
{
    SwitchFixture f(true);
    ASSERT_TRUE(f.window.simulate_click("sw"));
    EXPECT_FALSE(f.window.window().focus_next());
    ASSERT_TRUE(f.window.simulate_keystrokes("enter space"));
    EXPECT_TRUE(f.reported.empty());
    EXPECT_FALSE(last_toggled_switch());
}

TEST(Switch, TheThumbTravelsTheTrackAtEveryScale)
{
    struct Case {
        uint32_t scale;
        bool on;
        float width, height, thumb, offset;
    } const cases[] = {
        { 100, false, 40, 20, 14, 4 },
        { 100, true, 40, 20, 14, 22 },
        { 150, false, 60, 30, 21, 5.5f },
        { 150, true, 60, 30, 21, 32.5f },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(fmt::format("{} % {}", c.scale, c.on ? "on" : "off"));
        SwitchFixture f;
        theme_state().set_ui_scale(c.scale);
        f.on = c.on;
        f.window.window().refresh();
        f.window.settle();
        auto const track = f.window.find("sw");
        auto const thumb = f.window.find("sw", "thumb");
        ASSERT_TRUE(track && thumb);
        // Laid out on whole pixels.
        EXPECT_NEAR(track->bounds.size.width, c.width, 0.5f);
        EXPECT_NEAR(track->bounds.size.height, c.height, 0.5f);
        EXPECT_NEAR(thumb->bounds.size.width, c.thumb, 0.5f);
        EXPECT_NEAR(f.thumb_offset(), c.offset, 1.0f);
    }
}

TEST(Switch, AToggleSlidesTheThumbWhenAnimationsAreOn)
{
    set_animations_enabled(true);
    SwitchFixture f;
    ASSERT_TRUE(f.window.simulate_click("sw"));
    // The render right after the toggle starts the slide at the old place.
    EXPECT_LT(f.thumb_offset(), 22);
    // Another switch toggled before the slide ends: this one shows its end at once.
    ASSERT_TRUE(f.window.simulate_click("other"));
    EXPECT_EQ(f.thumb_offset(), 22);
    set_animations_enabled(false);
    ASSERT_TRUE(f.window.simulate_click("sw"));
    EXPECT_EQ(f.thumb_offset(), 4);
    set_animations_enabled(true);
}

struct CheckboxFixture {
    CheckboxFixture(CheckState state, bool disabled)
        : window(app, [this, state, disabled](gui::Window&, gui::App&) {
            return gui::into_any_element(
                gui::div()
                    .flex()
                    .flex_col()
                    .p(gui::px(10))
                    .child(Checkbox("cb", "Remember me", state)
                               .focusable(true)
                               .disabled(disabled)
                               .on_change([this](bool value, gui::Window&, gui::App&) { reported.push_back(value); })));
        })
    {
    }
    LookGuard guard;
    gui::test::TestApp app;
    std::vector<bool> reported;
    gui::test::TestWindow window;
};

TEST(Checkbox, ClickOrKeyOnBoxOrLabelSendsTheNewValue)
{
    struct Case {
        char const* name;
        CheckState state;
        bool disabled;
        std::optional<bool> sent;
    } const cases[] = {
        { "unchecked", CheckState::Unchecked, false, true },
        { "checked", CheckState::Checked, false, false },
        { "mixed", CheckState::Mixed, false, true },
        { "disabled", CheckState::Checked, true, std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        CheckboxFixture f(c.state, c.disabled);
        auto const row = f.window.find("cb");
        auto const box = f.window.find("cb", "box");
        ASSERT_TRUE(row && box);
        // The box, then the label's far end, then Enter on the focused row.
        f.window.simulate_click_at(box->bounds.center());
        f.window.simulate_click_at({ row->bounds.right() - 3, row->bounds.center().y });
        EXPECT_EQ(f.window.window().focus_next(), !c.disabled);
        f.window.settle();
        ASSERT_TRUE(f.window.simulate_keystrokes("enter ctrl-enter"));
        std::vector<bool> const want = c.sent ? std::vector<bool>(3, *c.sent) : std::vector<bool>();
        EXPECT_EQ(f.reported, want);
    }
}

TEST(Checkbox, TheBoxAndTheMixedBarScale)
{
    struct Case {
        uint32_t scale;
        float box;
    } const cases[] = { { 100, 16 }, { 150, 24 } };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.scale);
        CheckboxFixture f(CheckState::Mixed, false);
        theme_state().set_ui_scale(c.scale);
        f.window.window().refresh();
        f.window.settle();
        auto const box = f.window.find("cb", "box");
        ASSERT_TRUE(box);
        EXPECT_NEAR(box->bounds.size.width, c.box, 0.5f);
        EXPECT_NEAR(box->bounds.size.height, c.box, 0.5f);
    }
}

gui::AnyElement toggles_view()
{
    auto row = [](char const* name) {
        return gui::div().id(name).flex().flex_row().items_center().gap(gui::px(scaled_px(16)));
    };
    auto checkbox = [](char const* id, CheckState state, bool disabled) {
        return Checkbox(id, "Remember me", state)
            .focusable(true)
            .disabled(disabled)
            .on_change([](bool, gui::Window&, gui::App&) {});
    };
    auto sw = [](char const* id, bool on, bool disabled) {
        return Switch(id, on).focusable(true).disabled(disabled).on_change([](bool, gui::Window&, gui::App&) {});
    };
    return gui::into_any_element(gui::div()
                                     .flex()
                                     .flex_col()
                                     .gap(gui::px(scaled_px(14)))
                                     .p(gui::px(scaled_px(16)))
                                     .child(row("switches")
                                                .child(sw("sw-off", false, false))
                                                .child(sw("sw-on", true, false))
                                                .child(sw("sw-off-disabled", false, true))
                                                .child(sw("sw-on-disabled", true, true)))
                                     .child(row("checks")
                                                .child(checkbox("cb-unchecked", CheckState::Unchecked, false))
                                                .child(checkbox("cb-checked", CheckState::Checked, false))
                                                .child(checkbox("cb-mixed", CheckState::Mixed, false)))
                                     .child(row("checks-disabled")
                                                .child(checkbox("cb-unchecked-disabled", CheckState::Unchecked, true))
                                                .child(checkbox("cb-checked-disabled", CheckState::Checked, true))
                                                .child(checkbox("cb-mixed-disabled", CheckState::Mixed, true))));
}

TEST(ToggleGallery, SwitchesAndCheckBoxesInEveryStateAndLook)
{
    gui::Size const viewport { 520, 170 };
    auto view = [](gui::Window&, gui::App&) { return toggles_view(); };
    test::shoot_all("toggles", viewport, view, {}, [](test::GalleryWindow& window, Look const&) {
        Palette const& p = current_palette();
        // An on switch: accent track, on-accent thumb at the right end; off: the thumb at the left.
        auto const on = window.bounds_of("sw-on");
        auto const off = window.bounds_of("sw-off");
        ASSERT_TRUE(on && off);
        int const cy = int(on->center().y);
        float const knob = scaled_px(3) + 1 + scaled_px(7); // from the edge to the thumb's centre
        expect_near_rgb(window.rgb_at(int(on->right() - knob), cy), packed(on_accent_color()));
        expect_near_rgb(window.rgb_at(int(on->origin.x + knob), cy), packed(accent_color()));
        expect_near_rgb(window.rgb_at(int(off->origin.x + knob), cy),
            packed(over(over(p.background, with_alpha(p.text, p.subtle_fill)), with_alpha(p.text, p.secondary_text))));
        expect_near_rgb(
            window.rgb_at(int(off->right() - knob), cy), packed(over(p.background, with_alpha(p.text, p.subtle_fill))));
        // A checked box is filled with the accent (its corner, clear of the tick); a disabled
        // one with the strong fill.
        auto box_corner = [&](char const* id) {
            auto const row = window.bounds_of(id);
            EXPECT_TRUE(row);
            return row
                ? window.rgb_at(int(row->origin.x + scaled_px(3)), int(row->center().y - scaled_px(8) + scaled_px(3)))
                : 0u;
        };
        expect_near_rgb(box_corner("cb-checked"), packed(accent_color()));
        expect_near_rgb(box_corner("cb-mixed"), packed(accent_color()));
        expect_near_rgb(
            box_corner("cb-checked-disabled"), packed(over(p.background, with_alpha(p.text, p.strong_fill))));
        expect_near_rgb(box_corner("cb-unchecked"), packed(p.background));
    });
    // Pressing an off switch turns its thumb full text; keyboard focus rings the on switch.
    test::shoot_all(
        "toggles-pressed", viewport, view,
        [](test::GalleryWindow& window) {
            auto const b = window.bounds_of("sw-off");
            ASSERT_TRUE(b);
            window.press({ b->right() - 4, b->center().y });
        },
        [](test::GalleryWindow& window, Look const&) {
            auto const b = window.bounds_of("sw-off");
            ASSERT_TRUE(b);
            float const knob = scaled_px(3) + 1 + scaled_px(7);
            expect_near_rgb(window.rgb_at(int(b->origin.x + knob), int(b->center().y)), packed(current_palette().text));
        });
    // Pressing an on switch darkens its track; hovering a check box's label fills its box faintly.
    test::shoot_all(
        "toggles-pressed-on", viewport, view,
        [](test::GalleryWindow& window) {
            auto const b = window.bounds_of("sw-on");
            ASSERT_TRUE(b);
            window.press({ b->origin.x + scaled_px(6), b->center().y });
        },
        [](test::GalleryWindow& window, Look const&) {
            auto const b = window.bounds_of("sw-on");
            ASSERT_TRUE(b);
            expect_near_rgb(
                window.rgb_at(int(b->origin.x + scaled_px(6)), int(b->center().y)), packed(accent_pressed_color()));
        });
    test::shoot_all(
        "toggles-checkbox-hover", viewport, view,
        [](test::GalleryWindow& window) {
            auto const b = window.bounds_of("cb-unchecked");
            ASSERT_TRUE(b);
            window.move_mouse({ b->right() - 4, b->center().y });
        },
        [](test::GalleryWindow& window, Look const&) {
            auto const row = window.bounds_of("cb-unchecked");
            ASSERT_TRUE(row);
            Palette const& p = current_palette();
            expect_near_rgb(window.rgb_at(int(row->origin.x + scaled_px(8)), int(row->center().y)),
                packed(over(p.background, with_alpha(p.text, p.control_fill))));
        });
    test::shoot_all(
        "toggles-focus", viewport, view,
        [](test::GalleryWindow& window) {
            window.window().focus_next();
            window.window().focus_next();
            ASSERT_TRUE(window.keystrokes("escape"));
        },
        [](test::GalleryWindow& window, Look const&) {
            auto const b = window.bounds_of("sw-on");
            ASSERT_TRUE(b);
            expect_near_rgb(window.rgb_at(int(b->center().x), int(b->origin.y + 1)), packed(current_palette().text));
        });
}

} // namespace
} // namespace vumo::ui
