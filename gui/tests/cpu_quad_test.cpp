// Boxes, borders, gradients and shadows on the CPU renderer, checked pixel by pixel.

#include "gui/tests/cpu_pixels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vumo::gui {
namespace {

uint32_t const white_pixel = 0xFFFFFFFF;
uint32_t const black_pixel = 0xFF000000;

class CpuQuad : public testing::Test {
protected:
    PixelBuffer const& draw(Scene const& scene, Size viewport = { 40, 30 }, float scale = 1)
    {
        renderer.draw(scene, viewport, scale);
        return renderer.frame();
    }

    CpuRenderer renderer;
};

TEST_F(CpuQuad, EdgesOnWholePixelsAreExactAndFractionalEdgesBlendByArea)
{
    renderer.set_clear_color(rgba_of(0x000000));
    Quad quad;
    quad.bounds = { { 10.5f, 5 }, { 10, 10.25f } };
    quad.background = rgba_of(0xFFFFFF);
    auto const& frame = draw(scene_of(quad));
    EXPECT_EQ(frame.width(), 40);
    EXPECT_EQ(frame.height(), 30);
    SCOPED_TRACE(sketch(frame, black_pixel, white_pixel));
    struct {
        int x, y;
        Bgra expected;
    } const cases[] = {
        { 11, 5, opaque(0xFFFFFF) },
        { 19, 14, opaque(0xFFFFFF) },
        { 10, 8, { 128, 128, 128, 255 } }, // half the pixel covered
        { 20, 8, { 128, 128, 128, 255 } },
        { 15, 15, { 64, 64, 64, 255 } }, // a quarter
        { 9, 8, opaque(0x000000) },
        { 21, 8, opaque(0x000000) },
        { 15, 4, opaque(0x000000) },
        { 15, 16, opaque(0x000000) },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(pixel(frame, c.x, c.y), c.expected);
    }
}

TEST_F(CpuQuad, TranslucentColoursBlendOverWhatIsThere)
{
    renderer.set_clear_color(rgba_of(0xFFFFFF));
    Quad quad;
    quad.bounds = { { 0, 0 }, { 10, 10 } };
    quad.background = rgba_of(0x336699, 0.5f);
    auto const& frame = draw(scene_of(quad));
    // Half of each channel and half of white: alpha 128 premultiplies 0x33, 0x66, 0x99 to 26, 51,
    // 77, and white keeps 127 of 255.
    EXPECT_EQ(pixel(frame, 5, 5), (Bgra { 153, 178, 204, 255 }));

    // Onto a transparent target the result stays premultiplied.
    renderer.set_clear_color({});
    auto const& clear = draw(scene_of(quad));
    EXPECT_EQ(pixel(clear, 5, 5), (Bgra { 26, 51, 77, 128 }));
}

TEST(CpuBlend, SpansBlendExactlyAsSinglePixelsDo)
{
    // Spans take four pixels at a time; each must come out as the one-pixel blend gives it.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525 + 1013904223;
        return seed >> 8;
    };
    auto premultiplied = [&] {
        uint32_t const a = next() & 0xFF;
        uint32_t const r = a ? (next() % (a + 1)) : 0;
        uint32_t const g = a ? (next() % (a + 1)) : 0;
        uint32_t const b = a ? (next() % (a + 1)) : 0;
        return (a << 24) | (r << 16) | (g << 8) | b;
    };
    for (int round = 0; round < 50; ++round) {
        PixelBuffer buffer(37, 1);
        std::vector<uint32_t> expected;
        Premul const color { premultiplied() };
        for (int x = 0; x < 37; ++x) {
            uint32_t const dst = premultiplied();
            buffer.blend_span(0, x, x + 1, { dst }); // onto transparent black: the pixel itself
            expected.push_back(blend_over(dst, color.value));
        }
        buffer.blend_span(0, 1, 36, color);
        for (int x = 1; x < 36; ++x)
            ASSERT_EQ(buffer.at(x, 0), expected[size_t(x)]) << "round " << round << " x " << x;
    }
}

TEST_F(CpuQuad, RoundedCornersAreSymmetricAndCoverTheRightArea)
{
    renderer.set_clear_color(rgba_of(0x000000));
    Quad quad;
    quad.bounds = { { 5, 5 }, { 30, 20 } };
    quad.radii = Corners<float>::all(8);
    quad.background = rgba_of(0xFFFFFF);
    auto const& frame = draw(scene_of(quad));
    SCOPED_TRACE(sketch(frame, black_pixel, white_pixel));
    double sum = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            Bgra const p = pixel(frame, x, y);
            sum += p.r / 255.0;
            // Mirror images across both axes of the box (centre 20, 15).
            ASSERT_EQ(p, pixel(frame, 39 - x, y)) << x << "," << y;
            ASSERT_EQ(p, pixel(frame, x, 29 - y)) << x << "," << y;
        }
    }
    double const area = 30.0 * 20 - 4 * (64 - 3.14159265 * 64 / 4);
    EXPECT_NEAR(sum, area, 0.5);
    EXPECT_EQ(pixel(frame, 5, 5), opaque(0x000000)); // the corner's outside
    EXPECT_EQ(pixel(frame, 13, 5), opaque(0xFFFFFF)); // where the top edge begins
    EXPECT_EQ(pixel(frame, 5, 13), opaque(0xFFFFFF));
    EXPECT_EQ(pixel(frame, 8, 8), opaque(0xFFFFFF)); // inside the curve
}

TEST_F(CpuQuad, BordersLieInsideTheBoundsOverTheBackground)
{
    renderer.set_clear_color(rgba_of(0xFFFFFF));
    Quad quad;
    quad.bounds = { { 2, 2 }, { 12, 8 } };
    quad.background = rgba_of(0x0000FF);
    quad.border_widths = { 1, 2, 3, 4 };
    quad.border_color = rgba_of(0xFF0000);
    auto const& frame = draw(scene_of(quad), { 16, 12 });
    std::string const expected = "                \n"
                                 "                \n"
                                 "  ############  \n"
                                 "  ####++++++##  \n"
                                 "  ####++++++##  \n"
                                 "  ####++++++##  \n"
                                 "  ####++++++##  \n"
                                 "  ############  \n"
                                 "  ############  \n"
                                 "  ############  \n"
                                 "                \n"
                                 "                \n";
    EXPECT_EQ(sketch(frame, white_pixel, 0xFFFF0000), expected);
    EXPECT_EQ(pixel(frame, 8, 5), opaque(0x0000FF));

    // A translucent border shows the background under it.
    quad.border_color = rgba_of(0xFF0000, 0.5f);
    auto const& translucent = draw(scene_of(quad), { 16, 12 });
    EXPECT_EQ(pixel(translucent, 2, 2), (Bgra { 128, 0, 127, 255 }));
}

TEST_F(CpuQuad, ScaleFactorMultipliesEveryLength)
{
    renderer.set_clear_color(rgba_of(0xFFFFFF));
    Quad quad;
    quad.bounds = { { 1, 1 }, { 4, 3 } };
    quad.background = rgba_of(0x00FF00);
    quad.border_widths = Edges<float>::all(1);
    quad.border_color = rgba_of(0x000000);
    auto const& frame = draw(scene_of(quad), { 6, 5 }, 2);
    std::string const expected = "            \n"
                                 "            \n"
                                 "  ########  \n"
                                 "  ########  \n"
                                 "  ##++++##  \n"
                                 "  ##++++##  \n"
                                 "  ########  \n"
                                 "  ########  \n"
                                 "            \n"
                                 "            \n";
    EXPECT_EQ(sketch(frame, white_pixel, black_pixel), expected);
}

TEST_F(CpuQuad, ClipsCutPrimitivesToWholePixels)
{
    renderer.set_clear_color(rgba_of(0xFFFFFF));
    Quad quad;
    quad.bounds = { { 0, 0 }, { 10, 10 } };
    quad.background = rgba_of(0x000000);
    // The clip's edges round to the nearest pixel: 2.4 → 2, 7.6 → 8.
    auto const& frame = draw(scene_of(quad, { { 2.4f, 3 }, { 5.2f, 2 } }), { 10, 8 });
    std::string const expected = "          \n"
                                 "          \n"
                                 "          \n"
                                 "  ######  \n"
                                 "  ######  \n"
                                 "          \n"
                                 "          \n"
                                 "          \n";
    EXPECT_EQ(sketch(frame, white_pixel, black_pixel), expected);
}

TEST_F(CpuQuad, GradientsRunAlongTheirAngleAndMixPremultiplied)
{
    renderer.set_clear_color(rgba_of(0xFFFFFF));
    Quad quad;
    quad.bounds = { { 0, 0 }, { 8, 256 } };
    // Top to bottom from transparent black to black at 0.6: over white, the middle is 30 % black
    // and no row is darker than its share (a straight mix through transparent would not be).
    quad.gradient = LinearGradient { 180, { { 0, rgba_of(0x000000, 0) }, { 1, rgba_of(0x000000, 0.6f) } } };
    auto const& frame = draw(scene_of(quad), { 8, 256 });
    EXPECT_EQ(pixel(frame, 4, 0), opaque(0xFFFFFF));
    EXPECT_NEAR(pixel(frame, 4, 128).r, 255 * 0.7, 1.5);
    EXPECT_NEAR(pixel(frame, 4, 255).r, 255 * 0.4, 1.5);
    for (int y = 1; y < 256; ++y) {
        EXPECT_LE(pixel(frame, 4, y).r, pixel(frame, 4, y - 1).r);
        EXPECT_EQ(pixel(frame, 0, y), pixel(frame, 7, y)) << "rows are level at 180 degrees";
    }

    // 90 degrees runs left to right; two stops at the same place give a hard edge.
    quad.bounds = { { 0, 0 }, { 20, 4 } };
    quad.gradient = LinearGradient { 90,
        { { 0, rgba_of(0xFF0000) }, { 0.5f, rgba_of(0xFF0000) }, { 0.5f, rgba_of(0x0000FF) },
            { 1, rgba_of(0x0000FF) } } };
    auto const& hard = draw(scene_of(quad), { 20, 4 });
    for (int x = 0; x < 20; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(pixel(hard, x, 2), opaque(x < 10 ? 0xFF0000 : 0x0000FF));
        EXPECT_EQ(pixel(hard, x, 0), pixel(hard, x, 3));
    }

    // 135 degrees: towards the bottom right; the corners take the end colours.
    quad.bounds = { { 0, 0 }, { 30, 30 } };
    quad.gradient = LinearGradient { 135, { { 0, rgba_of(0x000000) }, { 1, rgba_of(0xFFFFFF) } } };
    auto const& diagonal = draw(scene_of(quad), { 30, 30 });
    EXPECT_LE(pixel(diagonal, 0, 0).r, 10);
    EXPECT_GE(pixel(diagonal, 29, 29).r, 245);
    EXPECT_EQ(pixel(diagonal, 29, 0), pixel(diagonal, 0, 29));
    EXPECT_NEAR(pixel(diagonal, 14, 15).r, 128, 2);
}

TEST_F(CpuQuad, DashedBordersAlternateEvenlyAlongEveryEdge)
{
    renderer.set_clear_color(rgba_of(0xFFFFFF));
    Quad quad;
    quad.bounds = { { 2, 2 }, { 62, 26 } };
    quad.radii = Corners<float>::all(4);
    quad.border_widths = Edges<float>::all(1);
    quad.border_color = rgba_of(0x000000);
    quad.border_style = BorderStyle::Dashed;
    auto const& frame = draw(scene_of(quad), { 66, 30 });
    SCOPED_TRACE(sketch(frame, white_pixel, black_pixel));

    // Along the straight part of the top edge: dashes and gaps of about 3 pixels each.
    auto runs_along = [&](auto at, int from, int to) {
        std::vector<int> dashes;
        int run = 0;
        for (int i = from; i < to; ++i) {
            if (at(i).r < 128) {
                ++run;
            } else if (run > 0) {
                dashes.push_back(run);
                run = 0;
            }
        }
        return dashes;
    };
    auto top = runs_along([&](int x) { return pixel(frame, x, 2); }, 8, 58);
    ASSERT_GE(top.size(), 6u);
    for (size_t i = 1; i + 1 < top.size(); ++i)
        EXPECT_NEAR(top[i], 3, 1);
    auto left = runs_along([&](int y) { return pixel(frame, 2, y); }, 8, 24);
    EXPECT_GE(left.size(), 2u);
    // Nothing inside or outside the border's pixels.
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 66; ++x) {
            bool const ring = (x == 2 || x == 63 || y == 2 || y == 27) && x >= 2 && x <= 63 && y >= 2 && y <= 27;
            bool const near_corner = (x < 7 || x > 58) && (y < 7 || y > 22);
            if (!ring && !near_corner) {
                EXPECT_EQ(pixel(frame, x, y), opaque(0xFFFFFF)) << x << "," << y;
            }
        }
    }
}

TEST_F(CpuQuad, ShadowsWithoutBlurAreTheShapeMovedOutsideTheBox)
{
    renderer.set_clear_color(rgba_of(0xFFFFFF));
    Shadow shadow;
    shadow.bounds = { { 2, 2 }, { 6, 4 } };
    shadow.color = rgba_of(0x000000);
    shadow.offset = { 2, 1 };
    shadow.spread = 1;
    auto const& frame = draw(scene_of(shadow), { 12, 10 });
    // The shape is the box moved by (2, 1) and grown by 1: x 3 to 10, y 2 to 7. The box itself
    // (x 2 to 7, y 2 to 5) is left alone: an outer shadow never shows through it.
    std::string const expected = "            \n"
                                 "            \n"
                                 "        ### \n"
                                 "        ### \n"
                                 "        ### \n"
                                 "        ### \n"
                                 "   ######## \n"
                                 "   ######## \n"
                                 "            \n"
                                 "            \n";
    EXPECT_EQ(sketch(frame, white_pixel, black_pixel), expected);
}

TEST_F(CpuQuad, InsetShadowsAreRingsInsideTheEdge)
{
    renderer.set_clear_color(rgba_of(0xFFFFFF));
    Shadow ring;
    ring.bounds = { { 1, 1 }, { 8, 6 } };
    ring.color = rgba_of(0x000000);
    ring.spread = 2;
    ring.inset = true;
    auto const& frame = draw(scene_of(ring), { 10, 8 });
    std::string const expected = "          \n"
                                 " ######## \n"
                                 " ######## \n"
                                 " ##    ## \n"
                                 " ##    ## \n"
                                 " ######## \n"
                                 " ######## \n"
                                 "          \n";
    EXPECT_EQ(sketch(frame, white_pixel, black_pixel), expected);
}

TEST_F(CpuQuad, BlurredShadowsFadeAwayFromTheBox)
{
    renderer.set_clear_color(rgba_of(0xFFFFFF));
    Scene scene;
    Shadow shadow;
    shadow.bounds = { { 20, 20 }, { 40, 20 } };
    shadow.radii = Corners<float>::all(6);
    shadow.color = rgba_of(0x000000, 0.5f);
    shadow.blur = 10;
    scene.push(shadow, ContentMask { { { 0, 0 }, { 80, 60 } } });
    auto const& frame = draw(scene, { 80, 60 });
    // Left and right, above and below alike; darkest at the edge, fading outwards.
    for (int d = 0; d < 14; ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(pixel(frame, 19 - d, 30), pixel(frame, 60 + d, 30));
        EXPECT_EQ(pixel(frame, 40, 19 - d), pixel(frame, 40, 40 + d));
        if (d > 0) {
            EXPECT_GE(pixel(frame, 19 - d, 30).r, pixel(frame, 20 - d, 30).r);
        }
    }
    // Half the shadow's alpha just outside the edge; none far away; none inside the box.
    EXPECT_NEAR(pixel(frame, 19, 30).r, 255 - 0.5 * 0.5 * 255, 16);
    EXPECT_EQ(pixel(frame, 2, 30), opaque(0xFFFFFF));
    EXPECT_EQ(pixel(frame, 40, 30), opaque(0xFFFFFF));
}

TEST_F(CpuQuad, RoundedBoxWithBorderAndShadow)
{
    // A card: shadow first, then the box with its border, as a view paints it.
    renderer.set_clear_color(rgba_of(0xF0F0F0));
    Scene scene;
    ContentMask const all { { { 0, 0 }, { 60, 40 } } };
    Shadow shadow;
    shadow.bounds = { { 10, 8 }, { 40, 24 } };
    shadow.radii = Corners<float>::all(6);
    shadow.color = rgba_of(0x000000, 0.4f);
    shadow.offset = { 0, 2 };
    shadow.blur = 6;
    scene.push(shadow, all);
    Quad card;
    card.bounds = shadow.bounds;
    card.radii = shadow.radii;
    card.background = rgba_of(0xFFFFFF);
    card.border_widths = Edges<float>::all(1);
    card.border_color = rgba_of(0x2B6FD6);
    scene.push(card, all);
    auto const& frame = draw(scene, { 60, 40 });
    SCOPED_TRACE(sketch(frame, 0xFFF0F0F0, 0xFF2B6FD6));
    struct {
        int x, y;
        Bgra expected;
    } const cases[] = {
        { 30, 8, opaque(0x2B6FD6) }, // top border
        { 30, 31, opaque(0x2B6FD6) }, // bottom border
        { 10, 20, opaque(0x2B6FD6) }, // left border
        { 49, 20, opaque(0x2B6FD6) }, // right border
        { 30, 20, opaque(0xFFFFFF) }, // inside
        { 11, 14, opaque(0xFFFFFF) }, // inside, below the corner
        { 2, 20, opaque(0xF0F0F0) }, // beyond the blur
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(pixel(frame, c.x, c.y), c.expected);
    }
    // Shadow below the card (offset down), fainter above it.
    Bgra const below = pixel(frame, 30, 33);
    Bgra const above = pixel(frame, 30, 6);
    EXPECT_LT(below.r, above.r);
    EXPECT_LT(below.r, 0xF0);
    EXPECT_EQ(below.r, below.g);
    // The outside of a rounded corner shows shadow, not card.
    Bgra const corner = pixel(frame, 10, 8);
    EXPECT_LT(corner.r, 0xF0);
    EXPECT_EQ(corner.r, corner.b);
}

} // namespace
} // namespace vumo::gui
