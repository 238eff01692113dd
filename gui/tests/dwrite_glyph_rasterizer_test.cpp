// Glyph masks from DirectWrite's glyph-run analysis: placed against the pen as the atlas expects,
// solid where stems are, empty for spaces, and shifted by the pen's subpixel offset.

#include "gui/text/dwrite_glyph_rasterizer.h"

#include "gui/text/dwrite_text_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

namespace vumo::gui {
namespace {

class DWriteGlyphs : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto created = DWriteTextSystem::create();
        ASSERT_TRUE(created) << created.error().to_string();
        m_text = std::move(*created);
        m_rasterizer = std::make_unique<DWriteGlyphRasterizer>(*m_text);
    }

    // The key of the first glyph of a shaped text.
    GlyphKey key_of(std::string_view text, float size, uint8_t subpixel = 0)
    {
        TextRun run;
        run.len_bytes = static_cast<uint32_t>(text.size());
        run.font.family = SharedString("DejaVu Sans");
        ShapedLine const line = m_text->shape_line(text, size, { &run, 1 });
        EXPECT_FALSE(line.runs.empty());
        if (line.runs.empty())
            return {};
        return GlyphKey { line.runs.front().font, line.runs.front().glyphs.front().glyph, size, subpixel };
    }

    std::unique_ptr<DWriteTextSystem> m_text;
    std::unique_ptr<DWriteGlyphRasterizer> m_rasterizer;
};

TEST_F(DWriteGlyphs, LetterStandsOnTheBaselineWithSolidStems)
{
    auto const bitmap = m_rasterizer->rasterize(key_of("H", 20));
    ASSERT_TRUE(bitmap) << bitmap.error().to_string();
    ASSERT_FALSE(bitmap->is_empty());
    ASSERT_EQ(bitmap->coverage.size(), size_t(bitmap->width) * bitmap->height);
    // A 20 px capital is about 14 px tall, above the baseline, and starts near the pen.
    EXPECT_LE(bitmap->top, -12);
    EXPECT_GE(bitmap->top, -17);
    EXPECT_GE(bitmap->top + static_cast<int32_t>(bitmap->height), 0);
    EXPECT_LE(bitmap->top + static_cast<int32_t>(bitmap->height), 2);
    EXPECT_GE(bitmap->left, -1);
    EXPECT_LE(bitmap->left, 4);
    EXPECT_GE(*std::max_element(bitmap->coverage.begin(), bitmap->coverage.end()), 250);
    // Between the stems, halfway up, the bar is drawn; above it is nothing.
    EXPECT_EQ(bitmap->coverage[bitmap->width / 2], 0);
}

TEST_F(DWriteGlyphs, SpacesAreEmptyAndUnknownFontsFail)
{
    auto const space = m_rasterizer->rasterize(key_of(" ", 20));
    ASSERT_TRUE(space) << space.error().to_string();
    EXPECT_TRUE(space->is_empty());

    EXPECT_FALSE(m_rasterizer->rasterize(GlyphKey { FontId { 9999 }, 1, 20, 0 }));
}

TEST_F(DWriteGlyphs, SubpixelOffsetsShiftTheMask)
{
    auto const whole = m_rasterizer->rasterize(key_of("l", 16, 0));
    ASSERT_TRUE(whole);
    ASSERT_FALSE(whole->is_empty());
    for (uint8_t const step : { 2, 3 }) {
        SCOPED_TRACE(step);
        auto const shifted = m_rasterizer->rasterize(key_of("l", 16, step));
        ASSERT_TRUE(shifted);
        // Half a pixel or more to the right covers other pixels, or the same ones differently.
        bool const same
            = whole->left == shifted->left && whole->width == shifted->width && whole->coverage == shifted->coverage;
        EXPECT_FALSE(same);
    }
}

} // namespace
} // namespace vumo::gui
