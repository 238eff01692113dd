// A line of real text shaped and rasterised by DirectWrite (no display needed) and drawn by the
// CPU renderer, cut with "…" at a given width.

#include "gui/tests/cpu_pixels.h"
#include "gui/text/dwrite_glyph_rasterizer.h"
#include "gui/text/dwrite_text_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

namespace vumo::gui {
namespace {

class CpuDWriteText : public testing::Test {
protected:
    void SetUp() override
    {
        auto created = DWriteTextSystem::create();
        ASSERT_TRUE(created) << created.error().to_string();
        text = std::move(*created);
        rasterizer = std::make_unique<DWriteGlyphRasterizer>(*text);
        renderer.set_glyph_rasterizer(rasterizer.get());
        renderer.set_clear_color(rgba_of(0xFFFFFF));
    }

    PixelBuffer draw(ShapedLine const& line, Point origin, Size viewport)
    {
        auto shared = std::make_shared<ShapedLine const>(line);
        Scene scene;
        for (uint32_t i = 0; i < shared->runs.size(); ++i)
            scene.push(GlyphRun { origin, rgba_of(0x000000), shared, i }, ContentMask { { {}, viewport } });
        renderer.draw(scene, viewport, 1);
        return renderer.frame();
    }

    // The columns that hold any ink.
    static std::vector<bool> inked_columns(PixelBuffer const& frame)
    {
        std::vector<bool> columns(size_t(frame.width()));
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                if (frame.at(x, y) != 0xFFFFFFFF)
                    columns[size_t(x)] = true;
        return columns;
    }

    std::unique_ptr<DWriteTextSystem> text;
    std::unique_ptr<DWriteGlyphRasterizer> rasterizer;
    CpuRenderer renderer;
};

TEST_F(CpuDWriteText, TruncatedLineKeepsItsPrefixAndEndsInAnEllipsisWithinTheWidth)
{
    std::string_view const name = "Quarterly report for the board (final).xlsx";
    TextRun run;
    run.len_bytes = uint32_t(name.size());
    run.font.family = SharedString("DejaVu Sans");
    run.color = black();
    ShapedLine const full = text->shape_line(name, 13, { &run, 1 });
    ASSERT_GT(full.width, 200);
    float const max_width = 120;
    ShapedLine const cut = text->truncate(full, max_width);
    ASSERT_TRUE(cut.text.view().ends_with("\xE2\x80\xA6")) << cut.text.view();
    ASSERT_LE(cut.width, max_width);

    Point const origin { 4, 16 };
    Size const viewport { 320, 22 };
    PixelBuffer const whole = draw(full, origin, viewport);
    PixelBuffer const truncated = draw(cut, origin, viewport);

    // No ink past the width (a pixel of antialiasing aside).
    std::vector<bool> const columns = inked_columns(truncated);
    int last_ink = 0;
    for (int x = 0; x < truncated.width(); ++x)
        if (columns[size_t(x)])
            last_ink = x;
    EXPECT_LE(last_ink, int(origin.x + max_width) + 1);
    EXPECT_GE(last_ink, int(origin.x + cut.width) - 3) << "the ellipsis reaches the end of the cut line";

    // The kept text is drawn exactly as in the whole line, pixel for pixel.
    size_t kept_bytes = cut.text.size() - 3;
    float const kept_x = cut.x_for_index(kept_bytes);
    for (int y = 0; y < truncated.height(); ++y)
        for (int x = 0; x < int(origin.x + kept_x) - 2; ++x)
            ASSERT_EQ(truncated.at(x, y), whole.at(x, y)) << x << "," << y;

    // The ellipsis: three small dots on the baseline at equal steps, the last ink of the line.
    struct Group {
        int first, last;
    };
    std::vector<Group> groups;
    for (int x = int(origin.x + kept_x) - 4; x <= last_ink; ++x) {
        bool ink = false;
        for (int y = int(origin.y) - 3; y <= int(origin.y); ++y)
            ink = ink || truncated.at(x, y) != 0xFFFFFFFF;
        if (!ink)
            continue;
        if (groups.empty() || groups.back().last != x - 1)
            groups.push_back({ x, x });
        else
            groups.back().last = x;
    }
    ASSERT_GE(groups.size(), 3u);
    Group const* dots = &groups[groups.size() - 3];
    for (int i = 0; i < 3; ++i)
        EXPECT_LE(dots[i].last - dots[i].first, 3);
    EXPECT_NEAR(dots[1].first - dots[0].first, dots[2].first - dots[1].first, 1);
    // The dots are dark: the mask's coverage reaches the colour.
    int darkest = 255;
    for (int x = dots[0].first; x <= last_ink; ++x)
        for (int y = int(origin.y) - 3; y <= int(origin.y); ++y)
            darkest = std::min<int>(darkest, pixel(truncated, x, y).r);
    EXPECT_LT(darkest, 100);
}

} // namespace
} // namespace vumo::gui
