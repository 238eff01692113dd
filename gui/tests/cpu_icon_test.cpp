// Vector icons, polygons and images on the CPU renderer.

#include "gui/render/cpu/polygon_rasterizer.h"
#include "gui/svg/svg_document.h"
#include "gui/tests/cpu_pixels.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <string_view>

namespace vumo::gui {
namespace {

uint32_t const white_pixel = 0xFFFFFFFF;
uint32_t const ink_pixel = 0xFF1B1B1B;

std::shared_ptr<svg::Document const> icon_document(std::string_view text)
{
    auto doc = svg::parse_document(text);
    EXPECT_TRUE(doc) << (doc ? "" : doc.error().to_string());
    return std::make_shared<svg::Document const>(doc ? std::move(*doc) : svg::Document {});
}

TEST(CpuPolygon, CoverageIsTheAreaInsideEachPixel)
{
    // A triangle over a 4 × 4 square: each pixel on the diagonal is half covered.
    std::vector<std::vector<Point>> const triangle { { { 0, 0 }, { 4, 0 }, { 4, 4 } } };
    CoverageMask const mask = rasterize_polygons(triangle, svg::FillRule::NonZero, { 0, 0, 100, 100 });
    EXPECT_EQ(mask.rect, (PixelRect { 0, 0, 4, 4 }));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(mask.at(x, y), x > y ? 255 : x == y ? 128 : 0);
        }
    }

    // Two squares, one inside the other: a hole with even-odd, or with non-zero when the inner
    // one turns the other way; filled when it turns the same way.
    std::vector<Point> const outer { { 0, 0 }, { 6, 0 }, { 6, 6 }, { 0, 6 } };
    std::vector<Point> const inner_same { { 2, 2 }, { 4, 2 }, { 4, 4 }, { 2, 4 } };
    std::vector<Point> const inner_reverse { { 2, 2 }, { 2, 4 }, { 4, 4 }, { 4, 2 } };
    struct {
        std::vector<Point> inner;
        svg::FillRule rule;
        uint8_t centre;
    } const cases[] = {
        { inner_same, svg::FillRule::NonZero, 255 },
        { inner_same, svg::FillRule::EvenOdd, 0 },
        { inner_reverse, svg::FillRule::NonZero, 0 },
        { inner_reverse, svg::FillRule::EvenOdd, 0 },
    };
    for (auto const& c : cases) {
        std::vector<std::vector<Point>> const polygons { outer, c.inner };
        CoverageMask const m = rasterize_polygons(polygons, c.rule, { 0, 0, 100, 100 });
        EXPECT_EQ(m.at(3, 3), c.centre);
        EXPECT_EQ(m.at(1, 1), 255);
    }

    // Cut to the limit, with what lies left and right of it still counted.
    std::vector<std::vector<Point>> const wide { { { -10, 0 }, { 50, 0 }, { 50, 2 }, { -10, 2 } } };
    CoverageMask const cut = rasterize_polygons(wide, svg::FillRule::NonZero, { 0, 0, 5, 1 });
    EXPECT_EQ(cut.rect, (PixelRect { 0, 0, 5, 1 }));
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(cut.at(x, 0), 255);
}

class CpuIcon : public testing::Test {
protected:
    PixelBuffer const& draw_icon(Icon icon, Size viewport = { 24, 24 }, float scale = 1)
    {
        renderer.set_clear_color(rgba_of(0xFFFFFF));
        renderer.draw(scene_of(std::move(icon)), viewport, scale);
        return renderer.frame();
    }

    CpuRenderer renderer;
};

TEST_F(CpuIcon, FillsTheShapeScaledToItsBoundsInOneColour)
{
    // Whatever colour the document names, the icon takes the colour it is drawn in.
    auto doc = icon_document(R"(<svg viewBox="0 0 16 16" fill="#f00"><path d="M4 4h8v8H4z"/></svg>)");
    auto const& frame = draw_icon({ { { 2, 2 }, { 16, 16 } }, doc, rgba_of(0x1B1B1B) });
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            bool const inside = x >= 6 && x < 14 && y >= 6 && y < 14;
            ASSERT_EQ(frame.at(x, y), inside ? ink_pixel : white_pixel) << x << "," << y << "\n"
                                                                        << sketch(frame, white_pixel, ink_pixel);
        }
    }
    // Twice the size at twice the scale: every length four times.
    auto const& big = draw_icon({ { { 0, 0 }, { 16, 16 } }, doc, rgba_of(0x1B1B1B) }, { 24, 24 }, 2);
    EXPECT_EQ(big.at(16, 16), ink_pixel);
    EXPECT_EQ(big.at(8, 8), ink_pixel);
    EXPECT_EQ(big.at(7, 8), white_pixel);
    EXPECT_EQ(big.at(24, 24), white_pixel);
}

TEST_F(CpuIcon, StrokesFollowWidthCapsAndRotation)
{
    auto doc = icon_document(
        R"(<svg viewBox="0 0 16 16" fill="none" stroke="#000" stroke-width="2"><path d="M2 8h12"/></svg>)");
    PixelBuffer const flat = draw_icon({ { { 0, 0 }, { 16, 16 } }, doc, rgba_of(0x1B1B1B) }, { 16, 16 });
    std::string const horizontal = "                \n"
                                   "                \n"
                                   "                \n"
                                   "                \n"
                                   "                \n"
                                   "                \n"
                                   "                \n"
                                   "  ############  \n"
                                   "  ############  \n"
                                   "                \n"
                                   "                \n"
                                   "                \n"
                                   "                \n"
                                   "                \n"
                                   "                \n"
                                   "                \n";
    EXPECT_EQ(sketch(flat, white_pixel, ink_pixel), horizontal);

    // A quarter turn about the centre stands it up.
    auto const& turned
        = draw_icon({ { { 0, 0 }, { 16, 16 } }, doc, rgba_of(0x1B1B1B), std::numbers::pi_v<float> / 2 }, { 16, 16 });
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(turned.at(x, y), flat.at(y, x)) << x << "," << y;

    // Square caps reach one half-width further at each end.
    auto capped = icon_document(R"(<svg viewBox="0 0 16 16" fill="none" stroke="#000" stroke-width="2"
        stroke-linecap="square"><path d="M2 8h12"/></svg>)");
    auto const& square = draw_icon({ { { 0, 0 }, { 16, 16 } }, capped, rgba_of(0x1B1B1B) }, { 16, 16 });
    EXPECT_EQ(square.at(1, 7), ink_pixel);
    EXPECT_EQ(square.at(14, 8), ink_pixel);
    EXPECT_EQ(square.at(0, 7), white_pixel);
    EXPECT_EQ(square.at(15, 8), white_pixel);
}

TEST_F(CpuIcon, OutlineIconDrawsTheSameWhereverItStands)
{
    // An outline icon in the usual form: a round-capped stroke of 1.3 around a circle.
    auto doc = icon_document(R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16"
        fill="none" stroke="#000" stroke-width="1.3" stroke-linecap="round" stroke-linejoin="round">
        <circle cx="8" cy="8" r="5.5"/><path d="M8 5v3l2 1.5"/></svg>)");
    auto const& here = draw_icon({ { { 0, 0 }, { 16, 16 } }, doc, rgba_of(0x1B1B1B) }, { 40, 24 });
    PixelBuffer const first = here;
    auto const& there = draw_icon({ { { 21, 5 }, { 16, 16 } }, doc, rgba_of(0x1B1B1B) }, { 40, 24 });
    int inked = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            EXPECT_EQ(first.at(x, y), there.at(x + 21, y + 5));
            inked += first.at(x, y) != white_pixel;
        }
    }
    // The ring's symmetry: mirrored left to right above the hands.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(first.at(x, y), first.at(15 - x, y));
    EXPECT_GT(inked, 40);
    EXPECT_EQ(first.at(8, 8), ink_pixel); // the hands meet at the centre
    EXPECT_EQ(first.at(8, 11), white_pixel); // between the centre and the ring
}

TEST_F(CpuIcon, HugeIconsDrawTheirVisiblePart)
{
    auto doc = icon_document(R"(<svg viewBox="0 0 16 16"><path d="M0 0h16v16H0z"/></svg>)");
    auto const& frame = draw_icon({ { { -20'000, -20'000 }, { 40'000, 40'000 } }, doc, rgba_of(0x1B1B1B) }, { 8, 8 });
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(frame.at(x, y), ink_pixel) << x << "," << y;
}

TEST_F(CpuIcon, HalfPixelPlacementSharesTheEdges)
{
    auto doc = icon_document(R"(<svg viewBox="0 0 4 4"><rect width="4" height="4"/></svg>)");
    auto const& frame = draw_icon({ { { 2.5f, 2 }, { 4, 4 } }, doc, rgba_of(0x000000) }, { 8, 8 });
    EXPECT_EQ(pixel(frame, 2, 3), (Bgra { 127, 127, 127, 255 }));
    EXPECT_EQ(pixel(frame, 3, 3), opaque(0x000000));
    EXPECT_EQ(pixel(frame, 6, 3), (Bgra { 127, 127, 127, 255 }));
    EXPECT_EQ(pixel(frame, 7, 3), opaque(0xFFFFFF));
}

class CpuImage : public testing::Test {
protected:
    CpuImage()
    {
        // Four opaque pixels: red, green / blue, white.
        RasterImage image;
        image.width = 2;
        image.height = 2;
        image.pixels = { 0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255 };
        id = store.add(std::move(image));
        renderer.set_image_store(&store);
        renderer.set_clear_color(rgba_of(0x000000));
    }

    PixelBuffer const& draw(Image image, Size viewport = { 8, 8 })
    {
        renderer.draw(scene_of(image), viewport, 1);
        return renderer.frame();
    }

    ImageStore store;
    ImageId id;
    CpuRenderer renderer;
};

TEST_F(CpuImage, DrawsPixelsAtTheirSizeAndResampledToOthers)
{
    auto const& same = draw({ { { 1, 1 }, { 2, 2 } }, id });
    EXPECT_EQ(pixel(same, 1, 1), opaque(0xFF0000));
    EXPECT_EQ(pixel(same, 2, 1), opaque(0x00FF00));
    EXPECT_EQ(pixel(same, 1, 2), opaque(0x0000FF));
    EXPECT_EQ(pixel(same, 2, 2), opaque(0xFFFFFF));
    EXPECT_EQ(pixel(same, 0, 0), opaque(0x000000));

    // Grown: the corners keep their colours, the middle mixes.
    auto const& grown = draw({ { { 0, 0 }, { 8, 8 } }, id });
    EXPECT_EQ(pixel(grown, 0, 0), opaque(0xFF0000));
    EXPECT_EQ(pixel(grown, 7, 0), opaque(0x00FF00));
    EXPECT_EQ(pixel(grown, 0, 7), opaque(0x0000FF));
    EXPECT_EQ(pixel(grown, 7, 7), opaque(0xFFFFFF));

    // Shrunk to one pixel: the average of the four.
    auto const& shrunk = draw({ { { 3, 3 }, { 1, 1 } }, id });
    EXPECT_EQ(pixel(shrunk, 3, 3), (Bgra { 128, 128, 128, 255 }));
}

TEST_F(CpuImage, OpacityAndRoundedCornersFadeTheImage)
{
    auto const& faded = draw({ { { 0, 0 }, { 2, 2 } }, id, {}, 0.5f });
    EXPECT_EQ(pixel(faded, 0, 0), (Bgra { 128, 0, 0, 255 }));

    auto const& rounded = draw({ { { 0, 0 }, { 8, 8 } }, id, Corners<float>::all(4) });
    EXPECT_EQ(pixel(rounded, 0, 0), opaque(0x000000)); // outside the corner's curve
    EXPECT_EQ(pixel(rounded, 7, 7), opaque(0x000000));
    EXPECT_NE(pixel(rounded, 4, 0), opaque(0x000000)); // the edge between the corners
    EXPECT_NE(pixel(rounded, 1, 1), opaque(0x000000)); // inside the curve
}

TEST_F(CpuImage, HugeImagesAreResampledForTheVisiblePartOnly)
{
    RasterImage gradient;
    gradient.width = 7;
    gradient.height = 5;
    for (uint32_t i = 0; i < 35; ++i)
        for (uint8_t v : { uint8_t(i * 7), uint8_t(255 - i * 7), uint8_t(i * 3), uint8_t(255) })
            gradient.pixels.push_back(v);
    // A part equals the same pixels of the whole, growing and shrinking.
    for (auto size : { std::pair { 300, 200 }, std::pair { 3, 4 } }) {
        auto const whole = resample_image(gradient, size.first, size.second);
        PixelRect const part { 1, 2, size.first - 1, size.second - 1 };
        auto const cropped = resample_image(gradient, size.first, size.second, part);
        ASSERT_EQ(cropped.size(), size_t(part.width()) * size_t(part.height()));
        for (int y = part.top; y < part.bottom; ++y)
            for (int x = part.left; x < part.right; ++x)
                ASSERT_EQ(cropped[size_t(y - part.top) * size_t(part.width()) + size_t(x - part.left)],
                    whole[size_t(y) * size_t(size.first) + size_t(x)]);
    }

    // Drawn 40,000 pixels wide, the visible corner is red.
    auto const& frame = draw({ { { 0, 0 }, { 40'000, 40'000 } }, id });
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(pixel(frame, x, y), opaque(0xFF0000));
}

TEST_F(CpuImage, RemovedImagesDrawNothing)
{
    draw({ { { 0, 0 }, { 4, 4 } }, id });
    EXPECT_NE(pixel(renderer.frame(), 0, 0), opaque(0x000000));
    EXPECT_TRUE(store.remove(id));
    auto const& after = draw({ { { 0, 0 }, { 4, 4 } }, id });
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(pixel(after, x, y), opaque(0x000000));
}

} // namespace
} // namespace vumo::gui
