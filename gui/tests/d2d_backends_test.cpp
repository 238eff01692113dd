// One scene through both renderers: the CPU rasteriser (exact, the reference of pixel tests) and
// Direct2D on an offscreen target must agree within the anti-aliasing differences of two
// rasterisers. Both pictures are saved for a person to compare.

#include "gui/render/cpu/cpu_renderer.h"
#include "gui/render/d2d/d2d_renderer.h"
#include "gui/svg/svg_document.h"
#include "gui/tests/d2d_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace vumo::gui {
namespace {

using test::to_rgba;

Size const g_viewport { 160, 100 };

// A circle stroked with round caps, a filled triangle, and a filled rounded rectangle.
char const* const g_icon = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
  <path d="M8 1A7 7 0 1 1 1 8" fill="none" stroke="#000" stroke-width="1.5"/>
  <path d="M5 11L8 5L11 11Z"/>
  <rect x="6" y="12" width="4" height="3" rx="1"/>
</svg>)";

TEST(RendererBackends, OneSceneDrawsAlikeOnTheCpuAndWithDirect2D)
{
    ComApartment com;
    auto store = std::make_shared<ImageStore>();
    RasterImage photo;
    photo.width = 8;
    photo.height = 8;
    for (uint32_t i = 0; i < 64; ++i) {
        uint8_t const v = uint8_t(i * 4);
        photo.pixels.insert(photo.pixels.end(), { v, uint8_t(255 - v), 128, 255 });
    }
    ImageId const photo_id = store->add(photo);
    auto document = svg::parse_document(g_icon);
    ASSERT_TRUE(document) << document.error().to_string();
    auto icon = std::make_shared<svg::Document const>(std::move(*document));

    ContentMask const whole { { { 0, 0 }, g_viewport } };
    Scene scene;
    Quad ground;
    ground.bounds = { { 0, 0 }, g_viewport };
    ground.background = to_rgba({ 245, 245, 240, 255 });
    scene.push(ground, whole);
    // A raised card: blurred shadow, rounded box, border.
    scene.push(
        Shadow { { { 12, 12 }, { 60, 40 } }, Corners<float>::all(8), to_rgba({ 0, 0, 0, 90 }), { 0, 3 }, 8, 1 }, whole);
    Quad card;
    card.bounds = { { 12, 12 }, { 60, 40 } };
    card.radii = Corners<float>::all(8);
    card.background = to_rgba({ 255, 255, 255, 255 });
    card.border_widths = Edges<float>::all(1);
    card.border_color = to_rgba({ 30, 90, 200, 255 });
    scene.push(card, whole);
    // A field with an inner ring, half see-through.
    Quad field;
    field.bounds = { { 88, 14 }, { 60, 24 } };
    field.radii = Corners<float>::all(4);
    field.background = to_rgba({ 200, 220, 255, 160 });
    scene.push(field, whole);
    scene.push(Shadow { field.bounds, field.radii, to_rgba({ 20, 40, 120, 200 }), {}, 0, 2, true }, whole);
    Quad gradient;
    gradient.bounds = { { 12, 64 }, { 60, 24 } };
    gradient.radii = Corners<float>::all(6);
    gradient.gradient
        = LinearGradient { 90, { { 0, to_rgba({ 255, 120, 0, 255 }) }, { 1, to_rgba({ 0, 120, 255, 255 }) } } };
    scene.push(gradient, whole);
    scene.push(Icon { { { 88, 52 }, { 32, 32 } }, icon, to_rgba({ 40, 40, 40, 255 }), 0 }, whole);
    scene.push(Image { { { 128, 52 }, { 24, 24 } }, photo_id, Corners<float>::all(4), 1 }, whole);
    scene.push(Decoration { { { 88, 92 }, { 60, 1 } }, to_rgba({ 0, 0, 0, 255 }) }, whole);

    std::unique_ptr<D2dRenderer> d2d;
    VUMO_MAKE_OFFSCREEN_RENDERER(d2d, D2dRendererOptions { .images = store });
    for (float scale : { 1.0f, 1.5f }) {
        SCOPED_TRACE(fmt::format("scale {}", scale));
        CpuRenderer cpu;
        cpu.set_image_store(store.get());
        cpu.draw(scene, g_viewport, scale);
        auto const reference = to_raster_image(cpu.frame());

        d2d->draw(scene, g_viewport, scale);
        ASSERT_TRUE(d2d->last_result()) << d2d->last_result().error().to_string();
        auto const drawn = test::read_frame(*d2d);

        auto const name = fmt::format("backends-{}x", scale);
        auto const cpu_path = test::save_artifact(reference, name + "-cpu");
        auto const d2d_path = test::save_artifact(drawn, name + "-d2d");
        auto const d = test::compare(reference, drawn, 24);
        if (d.mean >= 1.5 || d.share_over >= 0.03)
            test::save_artifact(test::difference_image(reference, drawn, 24), name + "-diff");
        // Edges are anti-aliased differently (curves most: Wine's Direct2D flattens them coarsely
        // and ignores round caps), so a few edge pixels differ much; a shape out of place or
        // missing moves both figures well past these bounds.
        EXPECT_LT(d.mean, 1.5) << cpu_path << " vs " << d2d_path;
        EXPECT_LT(d.share_over, 0.03) << cpu_path << " vs " << d2d_path << "; worst at (" << d.worst_x << ", "
                                      << d.worst_y << ") by " << d.max;
    }
}

TEST(RendererBackends, ShadowsCopyTheCpuMasksPixelForPixel)
{
    // Both renderers draw the same masks with the box cut out; Direct2D copies them as bitmaps,
    // nine-sliced where the cut allows, whole where it does not.
    struct {
        char const* name;
        Shadow shadow;
        float scale;
    } const cases[] = {
        { "outer, stretched",
            { { { 20, 20 }, { 110, 50 } }, Corners<float>::all(8), to_rgba({ 0, 0, 0, 120 }), { 0, 4 }, 10, 2 }, 1 },
        { "outer, offset past the corners",
            { { { 20, 20 }, { 110, 50 } }, Corners<float>::all(6), to_rgba({ 90, 0, 0, 200 }), { 30, 12 }, 4, 0 }, 1 },
        { "outer, uneven corners, scaled",
            { { { 15, 10 }, { 80, 50 } }, { 0, 12, 4, 20 }, to_rgba({ 0, 0, 80, 150 }), { -3, 2 }, 6, -1 }, 1.5f },
        { "inset ring",
            { { { 20, 20 }, { 100, 40 } }, Corners<float>::all(6), to_rgba({ 0, 60, 0, 255 }), {}, 0, 2, true }, 1 },
        { "inset, blurred and offset",
            { { { 20, 20 }, { 100, 40 } }, Corners<float>::all(10), to_rgba({ 0, 0, 0, 160 }), { 2, 3 }, 6, 0, true },
            1.25f },
    };
    ComApartment com;
    std::unique_ptr<D2dRenderer> d2d;
    VUMO_MAKE_OFFSCREEN_RENDERER(d2d, D2dRendererOptions {});
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.push(c.shadow, ContentMask { { { 0, 0 }, g_viewport } });
        CpuRenderer cpu;
        cpu.draw(scene, g_viewport, c.scale);
        auto const reference = to_raster_image(cpu.frame());
        d2d->draw(scene, g_viewport, c.scale);
        ASSERT_TRUE(d2d->last_result()) << d2d->last_result().error().to_string();
        auto const drawn = test::read_frame(*d2d);
        auto const d = test::compare(reference, drawn, 1);
        EXPECT_LE(d.max, 1) << "worst at (" << d.worst_x << ", " << d.worst_y << "); "
                            << test::save_artifact(reference, "shadow-cpu") << " vs "
                            << test::save_artifact(drawn, "shadow-d2d");
    }
}

} // namespace
} // namespace vumo::gui
