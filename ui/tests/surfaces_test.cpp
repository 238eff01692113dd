// Shadows by elevation, trays, list surfaces, field frames and the value slider, drawn.

#include "ui/surfaces/surfaces.h"

#include "gui/element/div.h"
#include "gui/element/picture.h"
#include "gui/element/text.h"
#include "gui/test/test_app.h"
#include "gui/test/test_window.h"
#include "ui/icons/icons.h"
#include "ui/surfaces/shadows.h"
#include "ui/tests/gallery.h"
#include "ui/tests/pixel_checks.h"
#include "ui/theme/color_math.h"
#include "ui/theme/colors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vumo::ui {
namespace {

using test::packed;

void expect_near_rgb(uint32_t got, uint32_t want, int tolerance = 2) { test::expect_near_rgb(got, want, tolerance); }

using test::Look;
using test::LookGuard;

int luminance(uint32_t rgb) { return int((rgb >> 16) & 0xFF) + int((rgb >> 8) & 0xFF) + int(rgb & 0xFF); }

TEST(Shadows, TheDarkSideAddsALightInnerRimAndCardsFollowTheMaterial)
{
    struct Case {
        char const* name;
        bool dark, material;
        size_t card_count;
        size_t surface_count;
    } const cases[] = {
        { "light", false, false, 2, 2 },
        { "light with material", false, true, 2, 2 },
        { "dark", true, false, 3, 3 },
        { "dark with material", true, true, 2, 3 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        LookGuard guard;
        theme_state().set_dark(c.dark);
        theme_state().set_material(c.material);
        EXPECT_EQ(card_shadows().size(), c.card_count);
        EXPECT_EQ(surface_shadows().size(), c.surface_count);
        for (auto const& list : { surface_shadows(), overlay_shadows(), menu_shadows(), small_surface_shadows() }) {
            size_t const rims = size_t(std::ranges::count_if(list, [](auto const& s) { return s.inset; }));
            EXPECT_EQ(rims, c.dark ? 1u : 0u);
        }
        EXPECT_EQ(std::ranges::count_if(outlined_shadows(), [](auto const& s) { return s.spread == 1; }), 1);
    }
}

// Every surface on the page in each look: the picture to look at, and what the pixels say about
// shadows, frames and the slider.
TEST(SurfacesGallery, SurfacesFramesAndSliderInEveryLook)
{
    auto view = [](gui::Window&, gui::App&) {
        auto surface = [](char const* id, ShadowList shadows) {
            return gui::div()
                .id(id)
                .size(gui::px(scaled_px(64)))
                .rounded(scaled_px(8))
                .bg(to_hsla(panel_background_color()))
                .shadow(std::move(shadows));
        };
        std::vector<gui::AnyElement> tray;
        tray.push_back(gui::into_any_element(gui::div().id("tray-a").size(gui::px(scaled_px(28)))));
        tray.push_back(gui::into_any_element(gui::div().size(gui::px(scaled_px(28)))));
        std::vector<gui::AnyElement> rows;
        for (char const* row : { "Name", "Date modified", "Size" })
            rows.push_back(gui::into_any_element(gui::div().p(gui::px(scaled_px(8))).child(row)));
        return gui::into_any_element(
            gui::div()
                .flex_col()
                .gap(gui::px(scaled_px(24)))
                .p(gui::px(scaled_px(24)))
                .child(gui::div()
                           .flex_row()
                           .gap(gui::px(scaled_px(32)))
                           .child(surface("surface", surface_shadows()))
                           .child(surface("overlay", overlay_shadows()))
                           .child(surface("menu", menu_shadows()))
                           .child(surface("small", small_surface_shadows()))
                           .child(surface("card", card_shadows()))
                           .child(surface("outlined", outlined_shadows())))
                .child(gui::div()
                           .flex_row()
                           .gap(gui::px(scaled_px(16)))
                           .child(field_frame(false).id("field").w(gui::px(scaled_px(160))).child("Search"))
                           .child(field_frame(true).id("field-focused").w(gui::px(scaled_px(160))).child("Typing"))
                           .child(group_box_style({}, std::move(tray)).id("tray")))
                .child(list_surface({ .children = std::move(rows), .id = "list", .option_count = 3 })
                           .w(gui::px(scaled_px(200))))
                .child(gui::div()
                           .id("slider")
                           .w(gui::px(240))
                           .child(value_slider(0.25f, std::make_shared<SliderState>(), {}))));
    };
    test::shoot_all("surfaces", { 720, 460 }, view, {}, [](test::GalleryWindow& window, Look const& look) {
        Palette const& palette = current_palette();
        uint32_t const page = packed(palette.background);

        // A shadow darkens the page under a surface, more for a higher one.
        auto below = [&](char const* id) {
            auto const b = window.bounds_of(id);
            EXPECT_TRUE(b) << b.error().to_string();
            return b ? window.rgb_at(int(b->center().x), int(b->bottom() + 2)) : page;
        };
        EXPECT_LT(luminance(below("overlay")), luminance(page)) << look.name;
        EXPECT_LE(luminance(below("overlay")), luminance(below("surface"))) << look.name;

        // Field frames: one height whether focused or not, the focused one on the surface colour.
        auto const field = window.bounds_of("field");
        auto const focused = window.bounds_of("field-focused");
        ASSERT_TRUE(field && focused);
        EXPECT_EQ(field->size.height, scaled_px(32));
        EXPECT_EQ(focused->size.height, field->size.height);
        expect_near_rgb(
            window.rgb_at(int(focused->origin.x + scaled_px(4)), int(focused->center().y)), packed(surface_color()));
        // Its border is the accent ring over its own background.
        expect_near_rgb(window.rgb_at(int(focused->center().x), int(focused->origin.y)),
            packed(mix(surface_color(), accent_color(), 0.55f)), 3);

        // The slider at a quarter: accent fill left of the thumb, the track right of it, the
        // accent dot in the thumb's middle and the panel colour around it.
        auto const slider = window.bounds_of("slider");
        ASSERT_TRUE(slider);
        float const left = slider->origin.x + 9, width = slider->size.width - 18;
        int const cy = int(slider->center().y);
        int const thumb = int(left + 0.25f * width);
        expect_near_rgb(window.rgb_at(int(left + 5), cy), packed(accent_color()));
        expect_near_rgb(window.rgb_at(int(left + 0.75f * width), cy),
            packed(mix(palette.background, palette.text, palette.subtle_fill)));
        expect_near_rgb(window.rgb_at(thumb, cy), packed(accent_color()));
        expect_near_rgb(window.rgb_at(thumb + 7, cy), packed(panel_background_color()));
    });
}

// The search box's frame in its three states: one size, the border showing only when hovered
// or focused.
TEST(SurfacesGallery, SearchBoxFrames)
{
    struct State {
        char const* id;
        bool focused, hovered;
    };
    static constexpr State states[] = {
        { "resting", false, false },
        { "hovered", false, true },
        { "focused", true, false },
    };
    auto view = [](gui::Window&, gui::App&) {
        auto column = gui::div().flex_col().gap(gui::px(scaled_px(12))).p(gui::px(scaled_px(16)));
        for (State const& state : states)
            std::move(column).child(input_field_frame(state.focused, state.hovered)
                                        .id(state.id)
                                        .w(gui::px(scaled_px(200)))
                                        .child(gui::svg_icon(icon_document(Icon::Search))
                                                   .size(gui::px(scaled_px(16)))
                                                   .text_color(to_hsla(muted_text_color())))
                                        .child("Search"));
        return gui::into_any_element(std::move(column));
    };
    test::shoot_all("search-box", { 300, 180 }, view, {}, [](test::GalleryWindow& window, Look const& look) {
        Palette const& palette = current_palette();
        uint32_t const fill = packed(mix(palette.background, palette.text, palette.control_fill));
        for (State const& state : states) {
            SCOPED_TRACE(state.id);
            auto const box = window.bounds_of(state.id);
            ASSERT_TRUE(box);
            EXPECT_EQ(box->size.height, scaled_px(32)) << look.name;
            uint32_t const edge = window.rgb_at(int(box->center().x), int(box->origin.y));
            if (state.focused) {
                expect_near_rgb(edge, packed(mix(surface_color(), accent_color(), 0.55f)), 3);
            } else if (state.hovered) {
                expect_near_rgb(edge,
                    packed(mix(mix(palette.background, palette.text, palette.control_fill), palette.text,
                        palette.control_border)),
                    3);
            } else {
                expect_near_rgb(edge, fill);
            }
        }
    });
}

TEST(Surfaces, TheCallersStyleWinsOverTheTraysAndTheListsOwn)
{
    LookGuard guard;
    gui::test::TestApp app;
    gui::test::TestWindow window(app, [](gui::Window&, gui::App&) {
        gui::StyleRefinement wider;
        wider.gap_x = gui::px(20);
        wider.padding_left = gui::px(0);
        std::vector<gui::AnyElement> tray;
        tray.push_back(gui::into_any_element(gui::div().id("a").size(gui::px(10))));
        tray.push_back(gui::into_any_element(gui::div().id("b").size(gui::px(10))));
        gui::StyleRefinement flat;
        flat.padding_top = gui::px(0);
        std::vector<gui::AnyElement> rows;
        rows.push_back(gui::into_any_element(gui::div().id("row").h(gui::px(10))));
        return gui::into_any_element(
            gui::div()
                .flex_col()
                .child(group_box_style(wider, std::move(tray)).id("tray"))
                .child(list_surface({ .style = flat, .children = std::move(rows), .id = "list" })));
    });
    auto const tray = window.find("tray");
    auto const a = window.find("tray", "a");
    auto const b = window.find("tray", "b");
    ASSERT_TRUE(tray && a && b);
    EXPECT_EQ(a->bounds.origin.x, tray->bounds.origin.x);
    EXPECT_EQ(b->bounds.origin.x - a->bounds.right(), 20);
    EXPECT_EQ(a->bounds.origin.y - tray->bounds.origin.y, 2); // the tray's own padding stays
    auto const list = window.find("list");
    auto const row = window.find("list", "row");
    ASSERT_TRUE(list && row);
    EXPECT_EQ(row->bounds.origin.y, list->bounds.origin.y);
    EXPECT_EQ(list->bounds.bottom() - row->bounds.bottom(), 4);
}

struct SliderFixture {
    explicit SliderFixture(float width)
        : window(app, [this, width](gui::Window&, gui::App&) {
            return gui::into_any_element(
                gui::div()
                    .p(gui::px(20))
                    .child(gui::div()
                               .id("slider")
                               .w(gui::px(width))
                               .child(value_slider(value, state, [this](float v, gui::Window&, gui::App&) {
                                   value = v;
                                   changes.push_back(v);
                               }))));
        })
    {
    }
    gui::test::TestApp app;
    float value = 0.5f;
    std::vector<float> changes;
    std::shared_ptr<SliderState> state = std::make_shared<SliderState>();
    gui::test::TestWindow window;
};

TEST(Slider, PressesAndDragsMapThePointerOverTheTrack)
{
    using gui::MouseButton;
    SliderFixture f(218); // a track of 200 from x = 29
    float const y = 32;
    f.window.simulate_mouse_move({ 79, y });
    f.window.send(gui::MouseDownEvent { MouseButton::Left, { 79, y }, {}, 1 });
    EXPECT_TRUE(f.state->dragging);
    ASSERT_EQ(f.changes.size(), 1u);
    EXPECT_FLOAT_EQ(f.changes.back(), 0.25f);
    // Outside the element, still held: the value keeps following, clamped.
    f.window.send(gui::MouseMoveEvent { { 400, 300 }, {}, MouseButton::Left });
    EXPECT_FLOAT_EQ(f.changes.back(), 1);
    f.window.send(gui::MouseMoveEvent { { 0, y }, {}, MouseButton::Left });
    EXPECT_FLOAT_EQ(f.changes.back(), 0);
    f.window.send(gui::MouseUpEvent { MouseButton::Left, { 0, y }, {}, 1 });
    EXPECT_FALSE(f.state->dragging);
    size_t const after_release = f.changes.size();
    f.window.send(gui::MouseMoveEvent { { 129, y }, {}, std::nullopt });
    EXPECT_EQ(f.changes.size(), after_release);

    // A move without the button (released outside the window) ends the drag.
    f.window.send(gui::MouseDownEvent { MouseButton::Left, { 129, y }, {}, 1 });
    EXPECT_FLOAT_EQ(f.changes.back(), 0.5f);
    f.window.send(gui::MouseMoveEvent { { 150, y }, {}, std::nullopt });
    EXPECT_FALSE(f.state->dragging);
    EXPECT_FLOAT_EQ(f.changes.back(), 0.5f);
    // A press beside the slider changes nothing.
    f.window.send(gui::MouseDownEvent { MouseButton::Left, { 129, 90 }, {}, 1 });
    EXPECT_FALSE(f.state->dragging);
}

TEST(Slider, ANarrowSliderKeepsATrackOfOnePixel)
{
    SliderFixture f(10);
    struct Case {
        float x;
        float value;
    } const cases[] = { { 20, 0 }, { 29, 0 }, { 29.5f, 0.5f }, { 29.9f, 0.9f }, { 29.99f, 0.99f } };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.x);
        f.window.send(gui::MouseDownEvent { gui::MouseButton::Left, { c.x, 32 }, {}, 1 });
        f.window.send(gui::MouseUpEvent { gui::MouseButton::Left, { c.x, 32 }, {}, 1 });
        ASSERT_FALSE(f.changes.empty());
        EXPECT_NEAR(f.changes.back(), c.value, 1e-4);
    }
}

} // namespace
} // namespace vumo::ui
