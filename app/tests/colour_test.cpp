#include "app/prefs/colour.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

using namespace vumo::app;

TEST(Colour, OklchRoundTripsInsideSrgbAndMapsOutsideColoursBackIn)
{
    for (uint32_t hex : { 0x000000u, 0xffffffu, 0xc2410cu, 0x1e5f7au, 0xfb923cu, 0x123456u, 0x00ff00u }) {
        SCOPED_TRACE(fmt::format("{:06x}", hex));
        auto const lch = srgb_to_oklch(rgb_from_hex(hex));
        EXPECT_GE(lch.h, 0.0);
        EXPECT_LT(lch.h, 360.0);
        EXPECT_EQ(hex_from_rgb(oklch_to_srgb(lch)), hex);
    }
    // White has lightness 1 and no chroma; a grey has no chroma either.
    auto const white = srgb_to_oklch(rgb_from_hex(0xffffff));
    EXPECT_NEAR(white.l, 1.0, 1e-6);
    EXPECT_NEAR(srgb_to_oklch(rgb_from_hex(0x808080)).c, 0.0, 1e-6);

    // Far too much chroma: the mapped colour lies (almost) inside sRGB with the same lightness.
    auto const mapped = oklch_to_srgb({ 0.7, 0.4, 150 });
    for (double channel : { mapped.r, mapped.g, mapped.b }) {
        EXPECT_GE(channel, -0.0005);
        EXPECT_LE(channel, 1.0005);
    }
    EXPECT_NEAR(srgb_to_oklch(mapped).l, 0.7, 0.01);
}

TEST(Colour, ReadableAccentsContrastWithTheirTextAndTheBackground)
{
    struct {
        uint32_t accent;
        PaletteKind palette;
        bool white_text;
    } const cases[] = {
        { 0xc2410c, PaletteKind::Light, true }, // already readable: kept
        { 0xffe066, PaletteKind::Light, true }, // a pale yellow is darkened
        { 0x1e5f7a, PaletteKind::DarkBlack, false }, // a dark teal is lightened on black
        { 0x202020, PaletteKind::DarkGray, false },
        { 0xfb923c, PaletteKind::DarkBlack, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(fmt::format("{:06x} on palette {}", c.accent, int(c.palette)));
        auto const& pal = palette_of(c.palette);
        auto const readable = readable_accent(rgb_from_hex(c.accent), pal);
        EXPECT_GE(contrast_ratio(readable.accent, palette_rgb(pal, 0)), 4.5);
        EXPECT_GE(contrast_ratio(readable.text, readable.accent), 4.5);
        EXPECT_EQ(hex_from_rgb(readable.text) == 0xffffff, c.white_text);
    }
    // An accent that is readable as it is stays exactly as it is.
    auto const kept = readable_accent(rgb_from_hex(0xc2410c), palette_of(PaletteKind::Light));
    EXPECT_EQ(hex_from_rgb(kept.accent), 0xc2410cu);
}

TEST(Colour, AccentAdjustmentStaysNearThePalettesOwnValue)
{
    for (auto kind : { PaletteKind::Light, PaletteKind::DarkBlack, PaletteKind::DarkGray }) {
        SCOPED_TRACE(int(kind));
        auto const& pal = palette_of(kind);
        float const move = accent_adjustment(rgb_from_hex(0x1e5f7a), pal);
        EXPECT_GT(move, 0.0f);
        EXPECT_LE(move, 2 * palette_accent_adjustment(pal));
    }
}

TEST(Colour, TintedColoursKeepTheBaseLightnessAndTakeTheTintsHue)
{
    auto const tint = rgb_from_hex(0xc2410c);
    auto const base = palette_rgb(palette_of(PaletteKind::Light), 0);
    auto const tinted = srgb_to_oklch(rgb_from_hex(tinted_colour(tint, base, 0.035)));
    EXPECT_NEAR(tinted.l, srgb_to_oklch(base).l, 0.005);
    // So light a colour holds less chroma than the cap: the gamut mapping takes some away, and
    // the rounding to bytes moves the hue a little.
    EXPECT_NEAR(tinted.h, srgb_to_oklch(tint).h, 6.0);
    EXPECT_GT(tinted.c, 0.01);
    EXPECT_LE(tinted.c, 0.036);
    // A grey tint has no hue to give: the base comes back unchanged.
    EXPECT_EQ(tinted_colour(rgb_from_hex(0x808080), base, 0.035), 0xf3f3f3u);
}
