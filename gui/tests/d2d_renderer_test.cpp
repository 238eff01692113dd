// The Direct2D renderer on an offscreen WIC target: what a scene's primitives leave in the
// pixels, within a small tolerance for anti-aliasing differences between Direct2D versions.

#include "gui/render/d2d/d2d_renderer.h"

#include "gui/svg/svg_document.h"
#include "gui/tests/d2d_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <string>

namespace vumo::gui {
namespace {

using test::near_colour;
using test::pixel;
using test::Rgba8;
using test::to_rgba;

Rgba8 const g_clear { 0, 0, 0, 0 };
Rgba8 const g_fill { 51, 102, 153, 255 };
Rgba8 const g_border { 204, 51, 0, 255 };
Size const g_viewport { 120, 80 };
ContentMask const g_whole { { { 0, 0 }, g_viewport } };

// One renderer for the suite: making a Direct2D device takes a second or two under Wine.
class D2dRendererTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_com = std::make_unique<ComApartment>();
        s_images = std::make_shared<ImageStore>();
        auto target = OffscreenTarget::create();
        if (target)
            s_renderer = std::make_unique<D2dRenderer>(std::move(*target), D2dRendererOptions { .images = s_images });
        else
            s_error = target.error().to_string();
    }
    static void TearDownTestSuite()
    {
        s_renderer.reset();
        s_images.reset();
        s_com.reset();
    }
    void SetUp() override
    {
        if (!s_renderer && test::display_missing())
            GTEST_SKIP() << "Direct2D needs an X display under Wine: " << s_error;
        ASSERT_TRUE(s_renderer) << s_error;
        m_renderer = s_renderer.get();
    }

    RasterImage draw(Scene const& scene, float scale = 1)
    {
        m_renderer->draw(scene, g_viewport, scale);
        EXPECT_TRUE(m_renderer->last_result()) << m_renderer->last_result().error().to_string();
        return test::read_frame(*m_renderer);
    }

    static inline std::unique_ptr<ComApartment> s_com;
    static inline std::shared_ptr<ImageStore> s_images;
    static inline std::unique_ptr<D2dRenderer> s_renderer;
    static inline std::string s_error;
    D2dRenderer* m_renderer = nullptr;
};

TEST_F(D2dRendererTest, RoundedBoxWithBorderFillsInsideRingsEdgeAndLeavesCornersClear)
{
    Scene scene;
    Quad quad;
    quad.bounds = { { 10, 10 }, { 100, 60 } };
    quad.radii = Corners<float>::all(16);
    quad.background = to_rgba(g_fill);
    quad.border_widths = Edges<float>::all(4);
    quad.border_color = to_rgba(g_border);
    scene.push(quad, g_whole);
    auto const image = draw(scene);
    ASSERT_EQ(image.width, 120u);

    struct {
        char const* where;
        uint32_t x, y;
        Rgba8 expect;
    } const cases[] = {
        { "centre", 60, 40, g_fill },
        { "inside the left border", 11, 40, g_border },
        { "inside the top border", 60, 12, g_border },
        { "inside the bottom border", 60, 67, g_border },
        { "just inside the border", 15, 40, g_fill },
        { "corner of the box, outside the arc", 11, 11, g_clear },
        { "outside the box", 5, 40, g_clear },
        { "below the box", 60, 75, g_clear },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(fmt::format("{} ({}, {})", c.where, c.x, c.y));
        EXPECT_TRUE(near_colour(pixel(image, c.x, c.y), c.expect, 2));
    }
}

TEST_F(D2dRendererTest, UnevenBordersAndCornersFollowEachEdge)
{
    Scene scene;
    Quad quad;
    quad.bounds = { { 10, 10 }, { 100, 60 } };
    quad.radii = { 0, 20, 0, 0 };
    quad.background = to_rgba(g_fill);
    quad.border_widths = { 2, 0, 10, 6 };
    quad.border_color = to_rgba(g_border);
    scene.push(quad, g_whole);
    auto const image = draw(scene);

    struct {
        char const* where;
        uint32_t x, y;
        Rgba8 expect;
    } const cases[] = {
        { "top border, 2 wide", 50, 11, g_border },
        { "below the top border", 50, 13, g_fill },
        { "left border, 6 wide", 15, 40, g_border },
        { "right of the left border", 17, 40, g_fill },
        { "bottom border, 10 wide", 50, 61, g_border },
        { "no right border", 108, 40, g_fill },
        { "square top-left corner", 10, 10, g_border },
        { "rounded top-right corner", 108, 11, g_clear },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(fmt::format("{} ({}, {})", c.where, c.x, c.y));
        EXPECT_TRUE(near_colour(pixel(image, c.x, c.y), c.expect, 2));
    }
}

TEST_F(D2dRendererTest, GradientRunsAlongItsAngleAndScaleFactorScalesEverything)
{
    Scene scene;
    Quad quad;
    quad.bounds = { { 0, 0 }, { 60, 40 } };
    quad.gradient = LinearGradient { 90, { { 0, to_rgba({ 255, 0, 0, 255 }) }, { 1, to_rgba({ 0, 0, 255, 255 }) } } };
    scene.push(quad, g_whole);
    // At scale 2 the 60 × 40 box covers 120 × 80 of the 240 × 160 device pixels.
    auto const image = draw(scene, 2);
    ASSERT_EQ(image.width, 240u);
    ASSERT_EQ(image.height, 160u);

    auto const left = pixel(image, 0, 40);
    auto const right = pixel(image, 119, 40);
    auto const beyond = pixel(image, 125, 40);
    EXPECT_GT(left.r, 240);
    EXPECT_LT(left.b, 15);
    EXPECT_GT(right.b, 240);
    EXPECT_LT(right.r, 15);
    EXPECT_EQ(beyond, g_clear);
    EXPECT_EQ(pixel(image, 60, 85), g_clear);
    // Columns further right are bluer all the way along.
    for (uint32_t x = 10; x < 120; x += 10) {
        SCOPED_TRACE(x);
        EXPECT_LE(pixel(image, x, 40).r, pixel(image, x - 10, 40).r);
        EXPECT_GE(pixel(image, x, 40).b, pixel(image, x - 10, 40).b);
    }
}

TEST_F(D2dRendererTest, PrimitivesStayInsideTheirClip)
{
    Scene scene;
    Quad quad;
    quad.bounds = { { 0, 0 }, { 120, 80 } };
    quad.background = to_rgba(g_fill);
    scene.push(quad, ContentMask { { { 20, 10 }, { 30, 20 } } });
    scene.push(Decoration { { { 0, 70 }, { 120, 2 } }, to_rgba(g_border) }, g_whole);
    // A box left of the window casting its shadow into it, and a box beyond its clip.
    scene.push(Shadow { { { -60, 40 }, { 50, 20 } }, {}, to_rgba(g_border), { 75, 0 }, 0, 0 }, g_whole);
    scene.push(quad, ContentMask { { { 200, 0 }, { 20, 20 } } });
    auto const image = draw(scene);
    EXPECT_EQ(pixel(image, 14, 50), g_clear);
    EXPECT_EQ(pixel(image, 16, 50), g_border);
    EXPECT_EQ(pixel(image, 64, 50), g_border);

    EXPECT_EQ(pixel(image, 20, 10), g_fill);
    EXPECT_EQ(pixel(image, 49, 29), g_fill);
    EXPECT_EQ(pixel(image, 19, 10), g_clear);
    EXPECT_EQ(pixel(image, 50, 20), g_clear);
    EXPECT_EQ(pixel(image, 35, 30), g_clear);
    EXPECT_EQ(pixel(image, 60, 71), g_border);
}

TEST_F(D2dRendererTest, ImagesDrawFromTheStoreAndLeaveTheCacheWhenDropped)
{
    auto& store = s_images;
    // Premultiplied BGRA, each quarter one colour: red, green / blue, half-transparent white. Two
    // texels a quarter keep the sampled points clear of the edges, where sampling differs.
    RasterImage checker;
    checker.width = 4;
    checker.height = 4;
    uint8_t const quarters[4][4]
        = { { 0, 0, 255, 255 }, { 0, 255, 0, 255 }, { 255, 0, 0, 255 }, { 128, 128, 128, 128 } };
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            auto const& q = quarters[(y / 2) * 2 + x / 2];
            checker.pixels.insert(checker.pixels.end(), q, q + 4);
        }
    ImageId const id = store->add(checker);

    Scene scene;
    scene.push(Image { { { 0, 0 }, { 40, 40 } }, id, {}, 1 }, g_whole);
    scene.push(Image { { { 60, 0 }, { 40, 40 } }, id, Corners<float>::all(20), 0.5f }, g_whole);
    auto const image = draw(scene);
    EXPECT_TRUE(near_colour(pixel(image, 8, 8), { 255, 0, 0, 255 }, 2));
    EXPECT_TRUE(near_colour(pixel(image, 28, 8), { 0, 255, 0, 255 }, 2));
    EXPECT_TRUE(near_colour(pixel(image, 8, 28), { 0, 0, 255, 255 }, 2));
    EXPECT_TRUE(near_colour(pixel(image, 28, 28), { 255, 255, 255, 128 }, 3));
    // The rounded copy: faded to half, its corners cut.
    EXPECT_TRUE(near_colour(pixel(image, 68, 8), { 255, 0, 0, 128 }, 3));
    EXPECT_EQ(pixel(image, 61, 1), g_clear);
    EXPECT_EQ(m_renderer->cached_images(), 1u);

    store->remove(id);
    m_renderer->drop_image(id);
    auto const after = draw(scene);
    EXPECT_EQ(m_renderer->cached_images(), 0u);
    EXPECT_EQ(pixel(after, 8, 8), g_clear);
}

TEST_F(D2dRendererTest, IconDrawsItsShapesInOneColourScaledAndTurned)
{
    // An arrow pointing up: a filled triangle on a stroked shaft, and a circle with a hole
    // (even-odd) in the view box 0 0 16 16, drawn 4 × larger.
    auto parsed = svg::parse_document(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">
  <path d="M8 1L14 8H2Z" fill="#000"/>
  <path d="M8 8V15" fill="none" stroke="#123" stroke-width="2"/>
  <path fill-rule="evenodd" d="M0 0H4V4H0Z M1 1H3V3H1Z" fill="red" fill-opacity="0.5"/>
</svg>)");
    ASSERT_TRUE(parsed) << parsed.error().to_string();
    auto const document = std::make_shared<svg::Document const>(std::move(*parsed));
    Rgba8 const ink { 20, 110, 60, 255 };
    Rgba8 const half { 20, 110, 60, 128 };
    Scene scene;
    scene.push(Icon { { { 0, 0 }, { 64, 64 } }, document, to_rgba(ink), 0 }, g_whole);
    // The same icon a quarter turn clockwise: the arrow points right.
    scene.push(Icon { { { 64, 8 }, { 64, 64 } }, document, to_rgba(ink), std::numbers::pi_v<float> / 2 }, g_whole);
    auto const image = draw(scene);

    struct {
        char const* where;
        uint32_t x, y;
        Rgba8 expect;
    } const cases[] = {
        { "in the triangle", 32, 20, ink },
        { "beside the triangle's tip", 20, 8, g_clear },
        { "on the shaft", 32, 50, ink },
        { "beside the shaft", 44, 50, g_clear },
        { "in the ring, at half opacity", 2, 2, half },
        { "in the ring's hole", 8, 8, g_clear },
        { "turned: in the triangle", 108, 40, ink },
        { "turned: where the tip was", 96, 10, g_clear },
        { "turned: on the shaft", 78, 40, ink },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(fmt::format("{} ({}, {})", c.where, c.x, c.y));
        EXPECT_TRUE(near_colour(pixel(image, c.x, c.y), c.expect, 3)) << test::save_artifact(image, "d2d-icon");
    }
}

TEST_F(D2dRendererTest, ALayerFadesWhatItHoldsAsOneAndARoundedClipCutsItsRun)
{
    Scene scene;
    LayerId const half = scene.push_layer(0.5f);
    Quad red;
    red.bounds = { { 0, 0 }, { 40, 20 } };
    red.background = to_rgba(Rgba8 { 255, 0, 0, 255 });
    Quad blue = red;
    blue.bounds = { { 20, 0 }, { 40, 20 } };
    blue.background = to_rgba(Rgba8 { 0, 0, 255, 255 });
    scene.push(red, g_whole, half);
    scene.push(blue, g_whole, half);
    // Below: a box filling the window, clipped to a rounded rectangle, drawn twice in one run.
    ContentMask const rounded { { { 20, 30 }, { 80, 40 } }, Corners<float>::all(12) };
    Quad fill;
    fill.bounds = { { 0, 0 }, g_viewport };
    fill.background = to_rgba(g_fill);
    scene.push(fill, rounded);
    scene.push(fill, rounded);
    auto const image = draw(scene);

    struct {
        char const* where;
        uint32_t x, y;
        Rgba8 expect;
    } const cases[] = {
        { "red alone, at half", 10, 10, { 255, 0, 0, 128 } },
        { "blue on red: no red shows through", 30, 10, { 0, 0, 255, 128 } },
        { "blue alone", 50, 10, { 0, 0, 255, 128 } },
        { "beside the layer", 80, 10, g_clear },
        { "inside the rounded clip", 60, 50, g_fill },
        { "on its straight left edge", 21, 50, g_fill },
        { "in its cut corner", 21, 31, g_clear },
        { "outside it", 60, 75, g_clear },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(fmt::format("{} ({}, {})", c.where, c.x, c.y));
        EXPECT_TRUE(near_colour(pixel(image, c.x, c.y), c.expect, 3)) << test::save_artifact(image, "d2d-groups");
    }
    // Round the corner, whose centre is (32, 42): inside the curve and just outside it.
    EXPECT_TRUE(near_colour(pixel(image, 25, 35), g_fill, 3)) << test::save_artifact(image, "d2d-groups");
    EXPECT_TRUE(near_colour(pixel(image, 22, 32), g_clear, 3));

    // The next frame draws from clean groups.
    Scene next;
    LayerId const layer = next.push_layer(0.5f);
    next.push(blue, g_whole, layer);
    auto const again = draw(next);
    EXPECT_TRUE(near_colour(pixel(again, 10, 10), g_clear, 0));
    EXPECT_TRUE(near_colour(pixel(again, 60, 50), g_clear, 0));
    EXPECT_TRUE(near_colour(pixel(again, 30, 10), { 0, 0, 255, 128 }, 3));
}

} // namespace
} // namespace vumo::gui
