#include "gui/text/line_cache.h"

#include <gtest/gtest.h>

namespace vumo::gui {
namespace {

// Counts its shapings; its generation is set by the test.
class CountingTextSystem final : public TextSystem {
public:
    ShapedLine shape_line(std::string_view text, float font_size, std::span<TextRun const>) override
    {
        ++shaped;
        ShapedLine line;
        line.text = SharedString(text);
        line.font_size = font_size;
        line.width = static_cast<float>(text.size());
        return line;
    }
    uint64_t generation() override { return current; }

    size_t shaped = 0;
    uint64_t current = 0;
};

TEST(LineCache, KeepsLinesForTwoFramesAndDropsThemForANewGeneration)
{
    CountingTextSystem text;
    LineCache cache(text);
    TextRun run;
    run.len_bytes = 5;
    auto const first = cache.shape("Files", 12, { &run, 1 });
    EXPECT_EQ(cache.shape("Files", 12, { &run, 1 }), first);
    cache.end_frame();
    EXPECT_EQ(cache.shape("Files", 12, { &run, 1 }), first);
    EXPECT_EQ(text.shaped, 1u);

    // The system's fonts came: what was shaped before is shaped again.
    text.current = 1;
    EXPECT_NE(cache.shape("Files", 12, { &run, 1 }), first);
    EXPECT_EQ(text.shaped, 2u);
    EXPECT_EQ(cache.size(), 1u);
}

} // namespace
} // namespace vumo::gui
