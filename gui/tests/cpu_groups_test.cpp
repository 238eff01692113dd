// Layers and rounded clips on the CPU renderer: what a group draws reaches the frame once, faded
// as a whole or through the clip's soft edge, and leaves nothing behind for the next frame.

#include "gui/tests/cpu_pixels.h"
#include "gui/tests/d2d_support.h"

#include <gtest/gtest.h>

namespace vumo::gui {
namespace {

Size const viewport { 40, 30 };
ContentMask const whole { { { 0, 0 }, viewport } };

Quad box(Bounds bounds, uint32_t rgb)
{
    Quad quad;
    quad.bounds = bounds;
    quad.background = rgba_of(rgb);
    return quad;
}

class CpuGroups : public testing::Test {
protected:
    CpuGroups() { renderer.set_clear_color(rgba_of(0xFFFFFF)); }
    PixelBuffer const& draw(Scene const& scene)
    {
        renderer.draw(scene, viewport, 1);
        return renderer.frame();
    }

    CpuRenderer renderer;
};

TEST_F(CpuGroups, ALayerFadesWhatItHoldsAsOne)
{
    Scene scene;
    LayerId const half = scene.push_layer(0.5f);
    scene.push(box({ { 0, 0 }, { 20, 10 } }, 0xFF0000), whole, half);
    scene.push(box({ { 10, 0 }, { 20, 10 } }, 0x0000FF), whole, half);
    LayerId const quarter = scene.push_layer(0.5f, half);
    scene.push(box({ { 0, 20 }, { 10, 10 } }, 0x0000FF), whole, quarter);
    scene.push(box({ { 30, 20 }, { 10, 10 } }, 0x0000FF), whole);
    auto const& frame = draw(scene);
    SCOPED_TRACE(sketch(frame, 0xFFFFFFFF, 0xFF0000FF));
    struct {
        char const* name;
        int x, y;
        Bgra expected;
    } const cases[] = {
        // Half of each over white: blue premultiplied to 128 plus 127 of white.
        { "red alone", 5, 5, { 255, 127, 127, 255 } },
        { "where blue lies on red, no red shows", 15, 5, { 127, 127, 255, 255 } },
        { "blue alone", 25, 5, { 127, 127, 255, 255 } },
        { "a layer inside a layer: a quarter", 5, 25, { 191, 191, 255, 255 } },
        { "after the layers, the frame itself", 35, 25, opaque(0x0000FF) },
        { "untouched", 35, 15, opaque(0xFFFFFF) },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pixel(frame, c.x, c.y), c.expected);
    }
}

TEST_F(CpuGroups, ARoundedClipCutsItsCornersOnceForItsWholeRun)
{
    ContentMask const rounded { { { 5, 5 }, { 30, 20 } }, Corners<float>::all(8) };
    // One box under the clip, and then the same box twice: the clip's edge is the same.
    Scene once;
    once.push(box({ { 0, 0 }, viewport }, 0x000000), rounded);
    Scene twice = once;
    twice.push(box({ { 0, 0 }, viewport }, 0x000000), rounded);
    auto const first = draw(once);
    SCOPED_TRACE(sketch(first, 0xFFFFFFFF, 0xFF000000));
    test::save_artifact(to_raster_image(first), "cpu-rounded-clip");
    EXPECT_EQ(pixel(first, 5, 5), opaque(0xFFFFFF)) << "the corner itself is cut away";
    EXPECT_EQ(pixel(first, 20, 15), opaque(0x000000));
    EXPECT_EQ(pixel(first, 5, 15), opaque(0x000000)) << "the straight edge is whole";
    EXPECT_EQ(pixel(first, 4, 15), opaque(0xFFFFFF));
    EXPECT_EQ(pixel(first, 34, 24), opaque(0xFFFFFF));
    // On the curve, 45 degrees out from the corner's centre (13, 13): part covered.
    Bgra const curve = pixel(first, 7, 7);
    EXPECT_GT(curve.r, 0);
    EXPECT_LT(curve.r, 255);
    // Symmetric corners.
    EXPECT_EQ(pixel(first, 32, 7), curve);
    EXPECT_EQ(pixel(first, 7, 22), curve);
    EXPECT_EQ(pixel(first, 32, 22), curve);

    auto const& second = draw(twice);
    for (int x = 0; x < viewport.width; ++x)
        for (int y = 0; y < viewport.height; ++y)
            ASSERT_EQ(pixel(second, x, y), pixel(first, x, y)) << x << "," << y;
}

TEST_F(CpuGroups, AGroupLeavesNothingForTheNextFrame)
{
    ContentMask const rounded { { { 0, 0 }, viewport }, Corners<float>::all(4) };
    Scene left;
    LayerId const layer = left.push_layer(0.5f);
    left.push(box({ { 0, 0 }, { 10, 30 } }, 0x000000), whole, layer);
    left.push(box({ { 10, 0 }, { 10, 30 } }, 0x000000), rounded);
    draw(left);
    Scene right;
    LayerId const other = right.push_layer(0.5f);
    right.push(box({ { 30, 0 }, { 10, 30 } }, 0x000000), whole, other);
    right.push(box({ { 20, 0 }, { 10, 30 } }, 0x000000), rounded);
    auto const& frame = draw(right);
    EXPECT_EQ(pixel(frame, 5, 15), opaque(0xFFFFFF));
    EXPECT_EQ(pixel(frame, 15, 15), opaque(0xFFFFFF));
    EXPECT_EQ(pixel(frame, 25, 15), opaque(0x000000));
    EXPECT_EQ(pixel(frame, 35, 15), (Bgra { 127, 127, 127, 255 }));
}

TEST(ContentMask, IntersectionsKeepTheCornersTheyReach)
{
    ContentMask const rounded { { { 0, 0 }, { 100, 50 } }, Corners<float>::all(8) };
    struct {
        char const* name;
        ContentMask other;
        Bounds bounds;
        Corners<float> radii;
    } const cases[] = {
        { "the same box, square", { { { 0, 0 }, { 100, 50 } } }, { { 0, 0 }, { 100, 50 } }, Corners<float>::all(8) },
        { "inset by 3: the corners less 3", { { { 3, 3 }, { 94, 44 } } }, { { 3, 3 }, { 94, 44 } },
            Corners<float>::all(5) },
        { "inside, clear of the corners", { { { 10, 10 }, { 20, 20 } } }, { { 10, 10 }, { 20, 20 } }, {} },
        { "along the top only", { { { 20, -10 }, { 20, 30 } } }, { { 20, 0 }, { 20, 20 } }, {} },
        { "a rounder box inside", { { { 0, 0 }, { 100, 50 } }, { 12, 0, 0, 2 } }, { { 0, 0 }, { 100, 50 } },
            { 12, 8, 8, 8 } },
        { "the left half", { { { 0, 0 }, { 50, 50 } } }, { { 0, 0 }, { 50, 50 } }, { 8, 0, 0, 8 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto const& mask : { rounded.intersect(c.other), c.other.intersect(rounded) }) {
            EXPECT_EQ(mask.bounds, c.bounds);
            EXPECT_EQ(mask.corner_radii, c.radii);
        }
    }
    ContentMask const square { { { 0, 0 }, { 5, 5 } } };
    EXPECT_FALSE(square.is_rounded());
    EXPECT_TRUE(rounded.is_rounded());
}

} // namespace
} // namespace vumo::gui
