// The look state, the colour roles, their arithmetic and the interface scale.

#include "ui/theme/theme.h"

#include "gui/element/div.h"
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

using test::Look;
using test::LookGuard;

TEST(ThemeState, CountsChangesOfValueOnly)
{
    LookGuard guard;
    ThemeState& state = theme_state();
    uint32_t const start = state.generation();
    state.set_dark(false); // already false
    state.set_ui_scale(100);
    state.set_accent_override(Side::Light, no_color);
    EXPECT_EQ(state.generation(), start);
    state.set_dark(true);
    state.set_accent_override(Side::Dark, 0x112233);
    state.set_accent_fill_override(Side::Dark, 0.2f);
    state.set_accent_fill_override(Side::Dark, 0.2f);
    EXPECT_EQ(state.generation(), start + 3);
    EXPECT_EQ(state.accent_fill_override(Side::Dark), 0.2f);
    state.set_accent_fill_override(Side::Dark, -1);
    EXPECT_EQ(state.accent_fill_override(Side::Dark), std::nullopt);
    state.reset();
    EXPECT_EQ(state.generation(), start + 5);
    EXPECT_FALSE(state.dark());
}

TEST(ThemeState, RolesFollowTheActiveSideAndItsOverrides)
{
    LookGuard guard;
    ThemeState& state = theme_state();
    state.set_accent_override(Side::Dark, 0x3366FF);
    state.set_accent_fill_override(Side::Dark, 0.3f);
    state.set_panel_override(0x202020);
    // The dark side's choices leave the light side alone; white panels on the light side always.
    EXPECT_EQ(packed(accent_color()), 0xC2410Cu);
    EXPECT_EQ(packed(panel_background_color()), 0xFFFFFFu);
    EXPECT_FLOAT_EQ(accent_fill_color().a, light_palette().accent_fill);

    state.set_dark(true);
    EXPECT_EQ(packed(accent_color()), 0x3366FFu);
    EXPECT_EQ(packed(panel_background_color()), 0x202020u);
    EXPECT_EQ(packed(accent_fill_color()), 0x3366FFu);
    EXPECT_FLOAT_EQ(accent_fill_color().a, 0.3f);
    EXPECT_FLOAT_EQ(accent_ring_color().a, 0.55f);

    // Dark gray reads the same side's cells over its own palette.
    state.set_gray(true);
    EXPECT_EQ(&current_palette(), &dark_gray_palette());
    EXPECT_EQ(packed(accent_color()), 0x3366FFu);
    EXPECT_EQ(secondary_text_color().a, dark_gray_palette().secondary_text);
}

TEST(ThemeState, WindowBackgroundOverAMaterial)
{
    struct Case {
        char const* name;
        bool dark, gray, acrylic;
        PackedColor background_override;
        float alpha;
    } const cases[] = {
        { "light", false, false, false, no_color, 0.35f },
        { "dark", true, false, false, no_color, 0.50f },
        { "dark gray", true, true, false, no_color, 0.35f },
        { "tinted", false, false, false, 0x203040, 0.78f },
        { "tinted acrylic", true, false, true, 0x203040, 0.824f },
        { "light acrylic", false, false, true, no_color, 0.48f },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        LookGuard guard;
        ThemeState& state = theme_state();
        state.set_dark(c.dark);
        state.set_gray(c.gray);
        state.set_material(true);
        state.set_acrylic(c.acrylic);
        state.set_background_override(current_side(), c.background_override);
        EXPECT_NEAR(window_background_color().a, c.alpha, 1e-6);
        EXPECT_EQ(chrome_background_color().a, 1);
        if (c.background_override != no_color) {
            EXPECT_EQ(packed(window_background_color()), uint32_t(c.background_override));
        }
    }
}

TEST(ThemeState, PaperTintTakesTheSurfaceOrThePaperOfTheMaterial)
{
    LookGuard guard;
    ThemeState& state = theme_state();
    state.set_paper_tint(true);
    EXPECT_EQ(packed(window_background_color()), packed(light_palette().surface));
    state.set_dark(true);
    state.set_material(true);
    state.set_acrylic(true);
    Color const paper = window_background_color();
    EXPECT_EQ(packed(paper), 0x1E1F22u);
    EXPECT_NEAR(paper.a, 0.45f + 0.55f * 0.42f, 1e-6);
}

TEST(ThemeState, PreviewCardsIgnoreTintsMadeForTheOtherDarkPalette)
{
    LookGuard guard;
    ThemeState& state = theme_state();
    state.set_dark(true);
    state.set_background_override(Side::Dark, 0x101830);
    state.set_accent_override(Side::Dark, 0x00AA00);
    auto const dark = theme_preview_colors(true, false);
    auto const gray = theme_preview_colors(true, true);
    auto const light = theme_preview_colors(false, false);
    EXPECT_EQ(packed(dark[0]), 0x101830u);
    EXPECT_EQ(packed(gray[0]), packed(dark_gray_palette().background));
    EXPECT_EQ(packed(gray[4]), 0x00AA00u);
    EXPECT_EQ(packed(light[4]), packed(light_palette().accent));
}

TEST(Scale, ScaledSizesAndTheSidebar)
{
    struct Case {
        char const* name;
        uint32_t scale;
        float setting;
        bool rail, hidden;
        uint32_t edge;
        float width;
    } const cases[] = {
        { "default width", 100, 0, false, false, 1, 248 },
        { "default width at 125 %", 125, 0, false, false, 1, 310 },
        { "configured", 80, 300, false, false, 1, 240 },
        { "rail at 150 %", 150, 300, true, false, 1, 78 },
        { "hidden, no edge", 100, 0, true, true, 0, 2 },
        { "hidden, wide edge", 100, 0, false, true, 2, 8 },
        { "hidden, odd edge", 150, 0, false, true, 7, 6 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        LookGuard guard;
        ThemeState& state = theme_state();
        state.set_ui_scale(c.scale);
        state.set_sidebar_width_setting(c.setting);
        state.set_sidebar_rail(c.rail);
        state.set_sidebar_hidden(c.hidden);
        state.set_sidebar_edge(c.edge);
        EXPECT_FLOAT_EQ(sidebar_width(), c.width);
    }
    LookGuard guard(Look { "", false, false, 125 });
    EXPECT_FLOAT_EQ(scaled_px(32), 40);
    EXPECT_FLOAT_EQ(scaled_px(1), 1.25f);
}

TEST(ColorMath, ContrastIsSymmetricAndCompositesFirst)
{
    Color const black { 0, 0, 0, 1 }, white { 1, 1, 1, 1 };
    EXPECT_NEAR(contrast_ratio(black, white), 21, 1e-3);
    EXPECT_NEAR(contrast_ratio(white, black), 21, 1e-3);
    EXPECT_NEAR(contrast_ratio(with_alpha(black, 0), white), 1, 1e-6);
    float const nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NEAR(contrast_ratio(Color { nan, nan, nan, 1 }, white), 1, 1e-6);
}

TEST(ColorMath, OklchRoundTripsAndFitsTheGamutInBoundedSteps)
{
    for (uint32_t rgb : { 0xC2410Cu, 0xFB923Cu, 0x60CDFFu, 0x808080u, 0x000000u, 0xFFFFFFu }) {
        SCOPED_TRACE(rgb);
        Oklch const lch = srgb_to_oklch(unpack(PackedColor(rgb)));
        EXPECT_GE(lch.h, 0);
        EXPECT_LT(lch.h, 360);
        EXPECT_EQ(packed(oklch_to_srgb(lch.l, lch.c, lch.h)), rgb);
    }
    // A chroma far outside any gamut comes back as a colour after its forty reductions.
    Color const wild = oklch_to_srgb_in_gamut(0.5f, 50, 30);
    for (float channel : { wild.r, wild.g, wild.b }) {
        EXPECT_GE(channel, 0);
        EXPECT_LE(channel, 1);
    }
}

TEST(ColorMath, TintedColoursKeepTheBaseLightnessAndTakeTheTintsHue)
{
    Color const tint = unpack(0xC2410C);
    Color const base = light_palette().background;
    Oklch const result = srgb_to_oklch(unpack(pack(tinted(tint, base, 0.035f))));
    EXPECT_NEAR(result.l, srgb_to_oklch(base).l, 0.005f);
    // So light a colour holds less chroma than the cap: the gamut mapping takes some away, and
    // the rounding to bytes moves the hue a little.
    EXPECT_NEAR(result.h, srgb_to_oklch(tint).h, 6.0f);
    EXPECT_GT(result.c, 0.01f);
    EXPECT_LE(result.c, 0.036f);
    // A grey tint has no hue to give: the base comes back unchanged.
    EXPECT_EQ(pack(tinted(unpack(0x808080), base, 0.035f)), 0xF3F3F3);
}

TEST(ColorMath, ReadableAccent)
{
    struct Case {
        char const* name;
        uint32_t accent;
        Palette const* palette;
        bool unchanged;
        bool reaches;
    } const cases[] = {
        { "own accent on Light", 0xC2410C, &light_palette(), true, true },
        { "pale yellow on Light", 0xFFF59D, &light_palette(), false, true },
        { "very light accent on Dark", 0xFFE8F0, &dark_palette(), false, true },
        { "deep blue on Dark", 0x0000A0, &dark_palette(), false, true },
        { "white on Light cannot reach", 0xFFFFFF, &light_palette(), false, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Color const accent = unpack(PackedColor(c.accent));
        ReadableAccent const result = readable_accent(accent, *c.palette);
        if (c.unchanged)
            EXPECT_EQ(packed(result.accent), c.accent);
        else
            EXPECT_NE(packed(result.accent), c.accent);
        if (c.reaches) {
            EXPECT_GE(contrast_ratio(result.accent, c.palette->surface), 4.5f);
            EXPECT_GE(contrast_ratio(result.accent, c.palette->background), 4.5f);
        }
        // What is drawn on the accent is the better of white and the dark tone.
        Color const white { 1, 1, 1, 1 };
        Color const other = packed(result.on_accent) == 0xFFFFFF
            ? oklch_to_srgb_in_gamut(0.17f, 0.02f, srgb_to_oklch(accent).h)
            : white;
        EXPECT_GE(contrast_ratio(result.on_accent, result.accent), contrast_ratio(other, result.accent));
    }
    // A very light accent on a dark palette starts at lightness 0.75 and goes lighter from there.
    ReadableAccent const pale = readable_accent(unpack(0xFFE8F0), dark_palette());
    EXPECT_GE(srgb_to_oklch(pale.accent).l, 0.745f);
    EXPECT_LT(srgb_to_oklch(pale.accent).l, 0.80f);
}

TEST(ColorMath, MatchingAccentFillGivesThePalettesOwnOpacityForItsOwnAccent)
{
    for (Palette const* palette : { &light_palette(), &dark_palette(), &dark_gray_palette() }) {
        float const own = matching_accent_fill(palette->accent, *palette);
        EXPECT_NEAR(own, palette->accent_fill, palette->accent_fill * 0.01f);
        // A paler accent needs more of itself to stand out as much.
        Color const paler = mix(palette->accent, palette->surface, 0.5f);
        EXPECT_GT(matching_accent_fill(paler, *palette), own);
    }
}

TEST(ColorMath, LightnessShiftGoesLighterOnTheLightSideAndDimmerOnTheDark)
{
    for (Look const& look : test::gallery_looks()) {
        SCOPED_TRACE(look.name);
        LookGuard guard(look);
        float const base = srgb_to_oklch(accent_color()).l;
        float const hover = srgb_to_oklch(accent_hover_color()).l;
        float const pressed = srgb_to_oklch(accent_pressed_color()).l;
        float const sign = look.dark ? -1.0f : 1.0f;
        EXPECT_NEAR(hover - base, sign * 0.04f, 0.01f);
        EXPECT_NEAR(pressed - base, sign * 0.08f, 0.01f);
    }
}

TEST(ProgressRing, FractionToArc)
{
    struct Case {
        float fraction;
        char const* icon;
    } const cases[] = {
        { 0, "ring/arc-1.svg" },
        { -0.5f, "ring/arc-1.svg" },
        { 0.5f, "ring/arc-24.svg" },
        { 0.01f, "ring/arc-1.svg" },
        { 0.99f, "ring/arc-48.svg" },
        { 1, "ring/arc-48.svg" },
        { 7, "ring/arc-48.svg" },
        { std::numeric_limits<float>::quiet_NaN(), "ring/arc-1.svg" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.fraction);
        EXPECT_EQ(progress_ring_icon(c.fraction), c.icon);
    }
}

// Swatches of the roles drawn in each look: the picture a person checks the palettes by, and the
// pixels of a few composited roles.
TEST(PaletteGallery, SwatchesOfEveryRole)
{
    using RoleFn = Color (*)();
    static constexpr RoleFn roles[] = { text_color, secondary_text_color, muted_text_color, faint_text_color,
        divider_color, control_border_color, control_fill_color, subtle_fill_color, strong_fill_color, accent_color,
        accent_ring_color, accent_fill_color, accent_hover_color, accent_pressed_color, on_accent_color, danger_color,
        danger_background_color, success_color, info_color, warning_color, surface_color, panel_background_color };
    auto view = [](gui::Window&, gui::App&) {
        auto row = gui::div().flex_row().flex_wrap().gap(gui::px(scaled_px(4))).p(gui::px(scaled_px(8)));
        for (RoleFn role : roles)
            std::move(row).child(gui::div().size(gui::px(scaled_px(24))).rounded(scaled_px(4)).bg(to_hsla(role())));
        return gui::into_any_element(std::move(row));
    };
    test::shoot_all("palette", { 400, 100 }, view, {}, [](test::GalleryWindow& window, Look const& look) {
        Palette const& palette = current_palette();
        // The page is the window background; the first swatch is the text colour itself; the
        // second the text at its secondary opacity over the page.
        EXPECT_EQ(window.rgb_at(2, 2), packed(palette.background));
        int const first = int(scaled_px(8) + scaled_px(12));
        EXPECT_EQ(window.rgb_at(first, first), packed(palette.text));
        int const second = int(scaled_px(8) + scaled_px(24) + scaled_px(4) + scaled_px(12));
        Color const over = mix(palette.background, palette.text, palette.secondary_text);
        uint32_t const got = window.rgb_at(second, first);
        for (int shift : { 16, 8, 0 })
            EXPECT_NEAR(int((got >> shift) & 0xFF), int((packed(over) >> shift) & 0xFF), 1) << look.name;
    });
}

} // namespace
} // namespace vumo::ui
