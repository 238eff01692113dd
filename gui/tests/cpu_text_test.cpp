// Glyph runs on the CPU renderer, with glyph masks from a fake rasteriser whose shapes are known:
// where each glyph lands, what the atlas keeps, and a line truncated with "…".

#include "gui/tests/cpu_pixels.h"
#include "gui/text/fixed_text_system.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace vumo::gui {
namespace {

uint32_t const white_pixel = 0xFFFFFFFF;
uint32_t const ink_pixel = 0xFF000000;
uint32_t const ellipsis_glyph = 0x2026;

// Every glyph is a solid box one pixel narrower than the advance of a 10-pixel font (6) and 7
// high standing on the baseline; "…" is three dots on the baseline; a space is empty; glyph 0 fails.
class BoxRasterizer final : public GlyphRasterizer {
public:
    Result<GlyphBitmap> rasterize(GlyphKey const& key) override
    {
        ++calls[key.glyph];
        last_key = key;
        if (key.glyph == 0)
            return Error::from_kind(ErrorKind::NotFound, "no such glyph");
        GlyphBitmap bitmap;
        if (key.glyph == ' ')
            return bitmap;
        int const scale = static_cast<int>(key.size / 10);
        if (key.glyph == ellipsis_glyph) {
            bitmap.left = 0;
            bitmap.top = -scale;
            bitmap.width = uint32_t(5 * scale);
            bitmap.height = uint32_t(scale);
            bitmap.coverage.assign(bitmap.width * bitmap.height, 0);
            for (uint32_t y = 0; y < bitmap.height; ++y)
                for (uint32_t dot = 0; dot < 3; ++dot)
                    for (int x = 0; x < scale; ++x)
                        bitmap.coverage[y * bitmap.width + dot * 2 * uint32_t(scale) + uint32_t(x)] = 255;
            return bitmap;
        }
        bitmap.left = key.subpixel_x >= 2 ? 1 : 0; // a glyph half a pixel right lands a pixel right
        bitmap.top = -7 * scale;
        bitmap.width = uint32_t(5 * scale);
        bitmap.height = uint32_t(7 * scale);
        bitmap.coverage.assign(bitmap.width * bitmap.height, 255);
        return bitmap;
    }

    std::map<uint32_t, int> calls;
    GlyphKey last_key;
};

class CpuText : public testing::Test {
protected:
    CpuText()
    {
        renderer.set_glyph_rasterizer(&rasterizer);
        renderer.set_clear_color(rgba_of(0xFFFFFF));
    }

    std::shared_ptr<ShapedLine const> shape(std::string_view text)
    {
        TextRun run;
        run.len_bytes = uint32_t(text.size());
        run.color = black();
        return std::make_shared<ShapedLine const>(text_system.shape_line(text, 10, std::span(&run, 1)));
    }

    PixelBuffer const& draw_line(std::shared_ptr<ShapedLine const> const& line, Point origin, Size viewport,
        float scale = 1, Bounds clip = { { -1e6f, -1e6f }, { 2e6f, 2e6f } })
    {
        Scene scene;
        for (uint32_t i = 0; i < line->runs.size(); ++i)
            scene.push(GlyphRun { origin, rgba_of(0x000000), line, i }, ContentMask { clip });
        renderer.draw(scene, viewport, scale);
        return renderer.frame();
    }

    FixedTextSystem text_system;
    BoxRasterizer rasterizer;
    CpuRenderer renderer;
};

TEST_F(CpuText, LineTruncatedWithAnEllipsisAtAGivenWidth)
{
    // "Hello world" is 66 wide; cut to 40, "Hello" and "…" fit (36); the space before the cut goes.
    auto const full = shape("Hello world");
    auto const cut = std::make_shared<ShapedLine const>(text_system.truncate(*full, 40));
    EXPECT_EQ(cut->text.view(), "Hello\xE2\x80\xA6");
    auto const& frame = draw_line(cut, { 2, 10 }, { 44, 12 });
    std::string const expected = "                                            \n"
                                 "                                            \n"
                                 "                                            \n"
                                 "  ##### ##### ##### ##### #####             \n"
                                 "  ##### ##### ##### ##### #####             \n"
                                 "  ##### ##### ##### ##### #####             \n"
                                 "  ##### ##### ##### ##### #####             \n"
                                 "  ##### ##### ##### ##### #####             \n"
                                 "  ##### ##### ##### ##### #####             \n"
                                 "  ##### ##### ##### ##### ##### # # #       \n"
                                 "                                            \n"
                                 "                                            \n";
    EXPECT_EQ(sketch(frame, white_pixel, ink_pixel), expected);
}

TEST_F(CpuText, GlyphsAreRasterisedOncePerSizeAndQuarterPixel)
{
    auto const line = shape("aaaa");
    draw_line(line, { 0, 10 }, { 30, 12 });
    draw_line(line, { 0, 10 }, { 30, 12 });
    EXPECT_EQ(rasterizer.calls['a'], 1) << "every 'a' of both frames from the atlas";

    // At scale 2 the mask is made for a 20-pixel font, and every length doubles.
    auto const& big = draw_line(line, { 0, 10 }, { 30, 12 }, 2);
    EXPECT_EQ(rasterizer.calls['a'], 2);
    EXPECT_FLOAT_EQ(rasterizer.last_key.size, 20);
    EXPECT_EQ(big.at(0, 19), ink_pixel);
    EXPECT_EQ(big.at(9, 6), ink_pixel);
    EXPECT_EQ(big.at(10, 6), white_pixel);
    EXPECT_EQ(big.at(12, 6), ink_pixel);
    EXPECT_EQ(big.at(0, 20), white_pixel);

    // Half a pixel right: another pen offset, another mask.
    auto const& shifted = draw_line(line, { 0.5f, 10 }, { 30, 12 });
    EXPECT_EQ(rasterizer.last_key.subpixel_x, 2);
    EXPECT_EQ(shifted.at(0, 5), white_pixel);
    EXPECT_EQ(shifted.at(1, 5), ink_pixel);
}

TEST_F(CpuText, GlyphsThatFailDrawNothingAndAreNotAskedForAgain)
{
    std::string text("a");
    text += '\0';
    text += "a";
    auto const line = shape(text);
    draw_line(line, { 0, 10 }, { 30, 12 });
    auto const& frame = draw_line(line, { 0, 10 }, { 30, 12 });
    EXPECT_EQ(rasterizer.calls[0], 1);
    EXPECT_EQ(frame.at(2, 5), ink_pixel);
    EXPECT_EQ(frame.at(8, 5), white_pixel);
    EXPECT_EQ(frame.at(14, 5), ink_pixel);
}

TEST_F(CpuText, RightToLeftRunsDrawEveryGlyphInsideTheClip)
{
    // Logical order, right to left on screen: the first glyph lies beyond the clip.
    auto line = std::make_shared<ShapedLine>(*shape("abc"));
    auto& glyphs = line->runs[0].glyphs;
    glyphs[0].x = 40;
    glyphs[1].x = 12;
    glyphs[2].x = 0;
    auto const& frame = draw_line(line, { 0, 10 }, { 60, 12 }, 1, { { 0, 0 }, { 30, 12 } });
    EXPECT_EQ(frame.at(2, 5), ink_pixel);
    EXPECT_EQ(frame.at(14, 5), ink_pixel);
    EXPECT_EQ(frame.at(42, 5), white_pixel);
}

TEST_F(CpuText, MarksAreDrawnAtTheirOffsetFromThePen)
{
    // The second glyph is a mark placed over the first: its pen is where the first glyph's is,
    // moved 2 pixels right and 8 up.
    auto line = std::make_shared<ShapedLine>(*shape("ab"));
    auto& glyphs = line->runs[0].glyphs;
    glyphs[1].x = 0;
    glyphs[1].offset_x = 2;
    glyphs[1].offset_y = -8;
    auto const& frame = draw_line(line, { 0, 20 }, { 20, 24 });
    EXPECT_EQ(frame.at(0, 15), ink_pixel); // the base glyph: x 0 to 4, y 13 to 19
    EXPECT_EQ(frame.at(6, 7), ink_pixel); // the mark: x 2 to 6, y 5 to 11
    EXPECT_EQ(frame.at(6, 15), white_pixel); // not where it would stand without its offsets
    EXPECT_EQ(frame.at(1, 7), white_pixel);
}

TEST_F(CpuText, ClipsCutGlyphsAndSkipLinesOutsideThem)
{
    auto const line = shape("abc");
    auto const& frame = draw_line(line, { 0, 10 }, { 20, 12 }, 1, { { 3, 0 }, { 6, 6 } });
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(frame.at(x, y), (x >= 3 && x < 9 && x != 5 && y >= 3 && y < 6) ? ink_pixel : white_pixel)
                << x << "," << y;

    // A line below the clip asks for no glyph at all.
    auto const other = shape("xyz");
    draw_line(other, { 0, 40 }, { 20, 12 }, 1, { { 0, 0 }, { 20, 12 } });
    EXPECT_EQ(rasterizer.calls['x'], 0);
}

} // namespace
} // namespace vumo::gui
