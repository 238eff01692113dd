// Icons and images in a headless window's scene: where they are placed, the colour an icon takes
// from the text style and its hover style, opacity, and quads that paint nothing but a gradient.

#include "gui/element/div.h"
#include "gui/element/picture.h"
#include "gui/scene/renderer.h"
#include "gui/test/test_app.h"
#include "gui/text/fixed_text_system.h"
#include "gui/window/window.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vumo::gui {
namespace {

std::shared_ptr<svg::Document const> square_icon()
{
    auto doc = svg::parse_document(R"(<svg viewBox="0 0 16 16"><rect x="2" y="2" width="12" height="12"/></svg>)");
    EXPECT_TRUE(doc);
    return std::make_shared<svg::Document const>(std::move(*doc));
}

class PictureElement : public testing::Test {
protected:
    void open(std::function<AnyElement(Window&, App&)> root)
    {
        m_root = std::move(root);
        window = std::make_unique<Window>(
            app, text_system, WindowOptions { { 200, 100 }, 1 }, [this](Window& w, App& a) { return m_root(w, a); },
            &renderer);
        window->draw();
        window->draw_until_clean();
    }

    test::TestApp app;
    FixedTextSystem text_system;
    RecordingRenderer renderer;
    std::unique_ptr<Window> window;

private:
    std::function<AnyElement(Window&, App&)> m_root;
};

TEST_F(PictureElement, IconsTakeTheTextColourAndFadeWithTheirBox)
{
    auto const icon = square_icon();
    open([&](Window&, App&) {
        return AnyElement(div()
                              .flex()
                              .p(px(10))
                              .gap(px(4))
                              .text_color(rgb(0xFF0000))
                              .child(svg_icon(icon).size(px(16)).rotate(0.5f))
                              .child(div().opacity(0.5f).child(svg_icon(icon).size(px(20)).text_color(rgb(0x0000FF))))
                              .child(svg_icon(nullptr).size(px(16))));
    });
    auto const icons = renderer.scene().all<Icon>();
    ASSERT_EQ(icons.size(), 2u) << "an icon without a document draws nothing";
    EXPECT_EQ(icons[0]->bounds, (Bounds { { 10, 10 }, { 16, 16 } }));
    EXPECT_EQ(icons[0]->document, icon);
    EXPECT_EQ(icons[0]->color, rgb(0xFF0000).to_rgba());
    EXPECT_FLOAT_EQ(icons[0]->rotation, 0.5f);
    EXPECT_EQ(icons[1]->bounds, (Bounds { { 30, 10 }, { 20, 20 } }));
    EXPECT_EQ(icons[1]->color, rgb(0x0000FF).to_rgba());
    auto const& scene = renderer.scene();
    EXPECT_FLOAT_EQ(scene.layer_opacity(scene.primitives()[0].layer), 1);
    EXPECT_FLOAT_EQ(scene.layer_opacity(scene.primitives()[1].layer), 0.5f);
}

TEST_F(PictureElement, HoverRecoloursAnIcon)
{
    auto const icon = square_icon();
    open([&](Window&, App&) {
        return AnyElement(div().size_full().child(
            svg_icon(icon).id("icon").size(px(16)).text_color(rgb(0x000000)).hover([](StyleBuilder& s) {
                s.text_color(rgb(0x00FF00));
            })));
    });
    EXPECT_EQ(renderer.scene().all<Icon>()[0]->color, rgb(0x000000).to_rgba());
    window->dispatch_input(MouseMoveEvent { { 8, 8 } });
    window->draw_until_clean();
    EXPECT_EQ(renderer.scene().all<Icon>()[0]->color, rgb(0x00FF00).to_rgba());
}

TEST_F(PictureElement, ImagesCarryTheirIdCornersAndOpacity)
{
    open([&](Window&, App&) {
        return AnyElement(div().opacity(0.25f).child(img(ImageId { 7 }).w(px(40)).h(px(30)).rounded(6)));
    });
    auto const images = renderer.scene().all<Image>();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->id, ImageId { 7 });
    EXPECT_EQ(images[0]->bounds, (Bounds { {}, { 40, 30 } }));
    EXPECT_EQ(images[0]->radii, Corners<float>::all(6));
    // The image's own opacity; its box's is its layer's.
    EXPECT_FLOAT_EQ(images[0]->opacity, 1);
    EXPECT_FLOAT_EQ(renderer.scene().layer_opacity(renderer.scene().primitives()[0].layer), 0.25f);
}

TEST_F(PictureElement, BoxesPaintGradientsAndDashedBordersFromTheirStyle)
{
    open([&](Window&, App&) {
        return AnyElement(
            div().opacity(0.5f).child(div()
                                          .w(px(50))
                                          .h(px(20))
                                          .bg_linear_gradient(180, { { 0, rgba(0x00000000) }, { 1, rgba(0x00000099) } })
                                          .border_1()
                                          .border_dashed()
                                          .border_color(rgb(0x2B6FD6))));
    });
    auto const quads = renderer.scene().all<Quad>();
    ASSERT_EQ(quads.size(), 1u);
    ASSERT_TRUE(quads[0]->gradient);
    EXPECT_FLOAT_EQ(quads[0]->gradient->angle_degrees, 180);
    ASSERT_EQ(quads[0]->gradient->stops.size(), 2u);
    // The stops as given; the outer box's opacity is its layer's.
    EXPECT_NEAR(quads[0]->gradient->stops[1].color.a, 0.6f, 1e-3f);
    EXPECT_FLOAT_EQ(quads[0]->gradient->stops[0].color.a, 0);
    EXPECT_EQ(quads[0]->border_style, BorderStyle::Dashed);
    EXPECT_NEAR(quads[0]->border_color.a, 1, 1e-3f);
    EXPECT_FLOAT_EQ(renderer.scene().layer_opacity(renderer.scene().primitives()[0].layer), 0.5f);
}

TEST(QuadVisibility, AQuadIsDroppedOnlyWhenNoPartOfItShows)
{
    Rgba const clear {};
    Rgba const red { 1, 0, 0, 1 };
    LinearGradient const fade_in { 180, { { 0, clear }, { 1, red } } };
    LinearGradient const invisible { 180, { { 0, clear }, { 1, clear } } };
    struct {
        char const* name;
        Quad quad;
        bool invisible;
    } const cases[] = {
        { "nothing", {}, true },
        { "background", { {}, {}, red }, false },
        { "gradient over a clear background", { {}, {}, clear, {}, {}, fade_in }, false },
        { "gradient of clear stops", { {}, {}, clear, {}, {}, invisible }, true },
        { "border", { {}, {}, clear, Edges<float>::all(1), red }, false },
        { "border colour without width", { {}, {}, clear, {}, red }, true },
        { "border width without colour", { {}, {}, clear, Edges<float>::all(1), clear }, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.quad.is_invisible(), c.invisible);
        Quad faded = c.quad;
        faded.fade(0);
        EXPECT_TRUE(faded.is_invisible());
    }
}

} // namespace
} // namespace vumo::gui
