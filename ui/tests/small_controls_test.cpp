// Icon buttons, segment buttons, links and key caps: sizes, what clicks and keys reach, looks.

#include "gui/element/div.h"
#include "gui/scene/scene.h"
#include "gui/test/test_app.h"
#include "gui/test/test_window.h"
#include "ui/components/icon_button.h"
#include "ui/components/keycap.h"
#include "ui/components/link.h"
#include "ui/components/segment_button.h"
#include "ui/components/text_tooltip.h"
#include "ui/tests/gallery.h"
#include "ui/tests/pixel_checks.h"
#include "ui/theme/colors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vumo::ui {
namespace {

using test::over;
using test::packed;

void expect_near_rgb(uint32_t got, uint32_t want, int tolerance = 3) { test::expect_near_rgb(got, want, tolerance); }

using test::Look;
using test::LookGuard;

TEST(IconButton, SideAndIconFollowSizeAndScale)
{
    struct Case {
        IconButtonSize size;
        uint32_t scale;
        float side, icon;
    } const cases[] = {
        { IconButtonSize::Large, 100, 32, 16 },
        { IconButtonSize::Large, 125, 40, 20 },
        { IconButtonSize::Large, 80, 25.6f, 12.8f },
        { IconButtonSize::Medium, 100, 26, 16 },
        { IconButtonSize::Small, 100, 24, 16 },
        { IconButtonSize::XSmall, 150, 30, 18 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(fmt::format("{} at {} %", int(c.size), c.scale));
        LookGuard guard;
        theme_state().set_ui_scale(c.scale);
        gui::test::TestApp app;
        gui::test::TestWindow window(app, [&](gui::Window&, gui::App&) {
            return gui::into_any_element(
                gui::div().flex().flex_row().child(IconButton("b", Icon::Close, "Close").size(c.size)));
        });
        auto const box = window.find("b");
        auto const icon = window.find("b", "icon");
        ASSERT_TRUE(box && icon);
        // Laid out on whole pixels.
        EXPECT_NEAR(box->bounds.size.width, c.side, 0.5f);
        EXPECT_NEAR(box->bounds.size.height, c.side, 0.5f);
        EXPECT_NEAR(icon->bounds.size.width, c.icon, 0.5f);
    }
}

// A disabled button's tooltip is often what says why it is disabled.
TEST(IconButton, ADisabledButtonShowsItsTextTooltipAfterTheHoverDelay)
{
    gui::test::TestApp app;
    gui::test::TestWindow window(app, [&](gui::Window&, gui::App&) {
        return gui::into_any_element(gui::div().size_full().child(
            IconButton("paste", Icon::Paste, "Paste").disabled(true).tooltip("Nothing to paste")));
    });
    auto const shown = [&] {
        auto const runs = window.renderer().scene().all<gui::GlyphRun>();
        return std::ranges::any_of(runs, [](auto const* run) { return run->text() == "Nothing to paste"; });
    };
    auto const box = window.find("paste");
    ASSERT_TRUE(box);
    window.simulate_mouse_move(box->bounds.center());
    app.advance_clock(gui::g_tooltip_delay - std::chrono::milliseconds(10));
    window.settle();
    EXPECT_FALSE(shown());
    app.advance_clock(std::chrono::milliseconds(20));
    window.settle();
    EXPECT_TRUE(shown());
}

TEST(TooltipBelow, TheBubbleStartsEightPixelsUnderItsElementAndNeverAboveThePointer)
{
    struct Case {
        char const* what;
        std::optional<gui::Bounds> anchor;
        float pointer_y;
        float scale;
        float offset;
    } const cases[] = {
        { "never laid out: just under the pointer", std::nullopt, 20, 1, 0 },
        { "24 px button, pointer 20 px down", gui::Bounds { { 0, 0 }, { 80, 24 } }, 20, 1, 11 },
        { "at 150 %", gui::Bounds { { 0, 10 }, { 80, 36 } }, 20, 1.5f, 37 },
        { "pointer 8 px under the bottom", gui::Bounds { { 0, 0 }, { 80, 24 } }, 31, 1, 0 },
        { "pointer further down", gui::Bounds { { 0, 0 }, { 80, 24 } }, 60, 1, 0 },
        { "not a number", gui::Bounds { { 0, std::nanf("") }, { 80, 24 } }, 20, 1, 0 },
    };
    for (auto const& c : cases)
        EXPECT_FLOAT_EQ(tooltip_below_offset(c.anchor, c.pointer_y, c.scale), c.offset) << c.what;
}

// The bubble under a bar's button, whatever height the pointer rests at; a long text wraps in a
// bubble of fixed width; a window whose tooltips are suppressed shows none until it lets them be.
TEST(TooltipBelow, ShowsUnderTheButtonWrapsLongTextsAndHidesWhileSuppressed)
{
    gui::test::TestApp app;
    auto anchor = std::make_shared<std::optional<gui::Bounds>>();
    std::string text = "Back";
    gui::test::TestWindow window(app, [&](gui::Window&, gui::App&) {
        return gui::into_any_element(gui::div().size_full().child(
            gui::div()
                .id("back")
                .w(gui::px(80))
                .h(gui::px(24))
                .on_layout([anchor](gui::Bounds bounds, gui::Window&, gui::App&) { *anchor = bounds; })
                .tooltip(tooltip_below(SharedString(text), anchor))));
    });
    auto const hover = [&](float y) {
        window.simulate_mouse_move({ 300, 300 });
        window.simulate_mouse_move({ 10, y });
        app.advance_clock(gui::g_tooltip_delay + std::chrono::milliseconds(10));
        window.settle();
    };
    auto const bubble = [&] { return window.find("text-tooltip"); };

    for (float const y : { 4.0f, 20.0f }) {
        hover(y);
        auto const shown = bubble();
        ASSERT_TRUE(shown) << "pointer at " << y;
        EXPECT_NEAR(shown->bounds.top(), 32, 0.5f) << "pointer at " << y;
        auto const runs = window.renderer().scene().all<gui::GlyphRun>();
        EXPECT_TRUE(std::ranges::any_of(runs, [](auto const* run) { return run->text() == "Back"; }));
    }

    text = std::string(49, 'x');
    window.window().refresh();
    hover(20);
    ASSERT_TRUE(bubble());
    EXPECT_NEAR(bubble()->bounds.size.width, 360, 0.5f);
    text = std::string(48, 'x');
    window.window().refresh();
    hover(20);
    ASSERT_TRUE(bubble());
    EXPECT_GT(bubble()->bounds.size.width, 360) << "48 characters keep their one line, however wide";

    tooltip_suppressed_windows().insert(window.window().id());
    hover(20);
    EXPECT_FALSE(bubble()) << "suppressed";
    tooltip_suppressed_windows().erase(window.window().id());
    window.window().refresh();
    window.settle();
    EXPECT_TRUE(bubble()) << "shown again without moving";
}

// Clicks, Enter and Tab on each small control, enabled and disabled.
TEST(SmallControls, ClicksKeysAndTabReachOnlyEnabledFocusableControls)
{
    struct Case {
        char const* name;
        bool disabled;
        bool focusable;
        bool selected;
        std::vector<std::string> want; // what a click, then Enter after Tab, reported
    } const cases[] = {
        { "icon button", false, true, false, { "icon", "icon" } },
        { "disabled icon button", true, true, false, {} },
        { "segment", false, true, false, { "segment true", "segment true" } },
        { "selected segment", false, true, true, { "segment false", "segment false" } },
        { "disabled segment", true, true, false, {} },
        { "link", false, true, false, { "link", "link" } },
        { "link not focusable", false, false, false, { "link" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        LookGuard guard;
        gui::test::TestApp app;
        std::vector<std::string> log;
        std::string const kind = c.name;
        gui::test::TestWindow window(app, [&](gui::Window&, gui::App&) {
            auto row = gui::div().flex().flex_row().p(gui::px(10));
            auto clicked = [&log](char const* what) {
                return [&log, what](gui::ClickEvent const&, gui::Window&, gui::App&) { log.push_back(what); };
            };
            if (kind.find("icon button") != std::string::npos) {
                std::move(row).child(IconButton("c", Icon::Close, "Close")
                                         .disabled(c.disabled)
                                         .focusable(c.focusable)
                                         .on_click(clicked("icon")));
            } else if (kind.find("segment") != std::string::npos) {
                SegmentButton segment("c", Icon::ViewList, "Details", c.selected);
                segment.disabled = c.disabled;
                segment.focusable = c.focusable;
                segment.on_click = [&log](bool selected, gui::Window&, gui::App&) {
                    log.push_back(fmt::format("segment {}", selected));
                };
                std::move(row).child(std::move(segment));
            } else {
                std::move(row).child(Link("c", "Source code").focusable(c.focusable).on_click(clicked("link")));
            }
            return gui::into_any_element(std::move(row));
        });
        ASSERT_TRUE(window.simulate_click("c"));
        window.window().blur();
        bool const tabbed = window.window().focus_next();
        window.settle();
        EXPECT_EQ(tabbed, c.focusable && !c.disabled);
        ASSERT_TRUE(window.simulate_keystrokes("enter ctrl-enter"));
        EXPECT_EQ(log, c.want);
    }
}

TEST(Keycap, WidthIsTheTextAndItsPaddingOnOneLine)
{
    LookGuard guard;
    theme_state().set_ui_scale(150);
    gui::test::TestApp app;
    gui::test::TestWindow window(app, [](gui::Window&, gui::App&) {
        return gui::into_any_element(gui::div()
                                         .flex()
                                         .flex_row()
                                         .items_start()
                                         .child(gui::div().id("empty").child(Keycap("")))
                                         .child(gui::div().id("short").child(Keycap("F")))
                                         .child(gui::div().id("long").child(Keycap("Ctrl+Shift+Alt+Page Down"))));
    });
    auto const empty = window.find("empty");
    auto const short_key = window.find("short");
    auto const long_key = window.find("long");
    ASSERT_TRUE(empty && short_key && long_key);
    EXPECT_NEAR(empty->bounds.size.width, 18, 0.5f);
    EXPECT_GT(long_key->bounds.size.width, short_key->bounds.size.width);
    EXPECT_EQ(long_key->bounds.size.height, short_key->bounds.size.height); // one line
}

gui::AnyElement small_view()
{
    auto row = [] { return gui::div().flex().flex_row().items_center().gap(gui::px(scaled_px(12))); };
    auto segments = gui::div().flex().flex_row().gap(gui::px(scaled_px(2))).p(gui::px(scaled_px(2)));
    std::move(segments)
        .child(SegmentButton("seg-list", Icon::ViewList, "Details", true))
        .child(SegmentButton("seg-grid", Icon::ViewGrid, "Icons", false))
        .child(SegmentButton("seg-columns", Icon::ViewColumns, "Columns", false));
    SegmentButton disabled("seg-disabled", Icon::ViewPhotos, "Photos", false);
    disabled.disabled = true;
    std::move(segments).child(std::move(disabled));
    return gui::into_any_element(
        gui::div()
            .flex()
            .flex_col()
            .gap(gui::px(scaled_px(12)))
            .p(gui::px(scaled_px(16)))
            .child(row()
                       .child(IconButton("ib", Icon::Refresh, "Refresh").focusable(true))
                       .child(IconButton("ib-selected", Icon::Split, "Split").selected(true))
                       .child(IconButton("ib-quiet", Icon::More, "More").quiet(true))
                       .child(IconButton("ib-destructive", Icon::Trash, "Delete").destructive(true))
                       .child(IconButton("ib-disabled", Icon::Paste, "Paste").disabled(true))
                       .child(IconButton("ib-small", Icon::Close, "Close").size(IconButtonSize::XSmall))
                       .child(IconButton("ib-turned", Icon::ChevronRight, "Expand").rotation(1.5708f)))
            .child(std::move(segments))
            .child(row()
                       .child(Link("link", "Source code").focusable(true))
                       .child(Keycap("Ctrl"))
                       .child(Keycap("Shift"))
                       .child(Keycap("F5"))));
}

TEST(SmallControlsGallery, IconButtonsSegmentsLinksAndKeyCapsInEveryLook)
{
    gui::Size const viewport { 420, 160 };
    auto view = [](gui::Window&, gui::App&) { return small_view(); };
    auto corner = [](test::GalleryWindow& window, char const* id) {
        auto const b = window.bounds_of(id);
        EXPECT_TRUE(b);
        return b ? window.rgb_at(int(b->origin.x + b->size.width / 2), int(b->origin.y + 2)) : 0u;
    };
    test::shoot_all("small-controls", viewport, view, {}, [&](test::GalleryWindow& window, Look const&) {
        Palette const& p = current_palette();
        Color const selected = over(p.background, with_alpha(p.text, p.subtle_fill));
        expect_near_rgb(corner(window, "ib-selected"), packed(selected));
        expect_near_rgb(corner(window, "seg-list"), packed(selected));
        expect_near_rgb(corner(window, "ib"), packed(p.background));
    });
    test::shoot_all(
        "small-controls-hover", viewport, view,
        [](test::GalleryWindow& window) {
            auto const b = window.bounds_of("ib-quiet");
            ASSERT_TRUE(b);
            window.move_mouse({ b->origin.x + 3, b->origin.y + 3 });
        },
        [&](test::GalleryWindow& window, Look const&) {
            Palette const& p = current_palette();
            expect_near_rgb(corner(window, "ib-quiet"), packed(over(p.background, with_alpha(p.text, p.control_fill))));
        });
    test::shoot_all(
        "small-controls-focus", viewport, view,
        [](test::GalleryWindow& window) {
            window.window().focus_next();
            ASSERT_TRUE(window.keystrokes("escape"));
        },
        [](test::GalleryWindow& window, Look const&) {
            auto const b = window.bounds_of("ib");
            ASSERT_TRUE(b);
            expect_near_rgb(window.rgb_at(int(b->center().x), int(b->origin.y + 1)), packed(current_palette().text));
        });
}

} // namespace
} // namespace vumo::ui
