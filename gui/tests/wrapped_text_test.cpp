// Breaking paragraphs into lines and finding offsets and positions in them, with the fixed text
// system: every character is 6 px wide at size 10.

#include "gui/text/fixed_text_system.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vumo::gui {
namespace {

std::vector<std::string> line_texts(WrappedText const& wrapped)
{
    std::vector<std::string> out;
    for (auto const& line : wrapped.lines)
        out.emplace_back(line.line.text.view());
    return out;
}

TEST(WrappedText, BreaksAfterSpacesThenInsideWordsAndAtLineFeeds)
{
    struct {
        char const* text;
        std::optional<float> width;
        std::vector<std::string> expect;
    } const cases[] = {
        // "hello world " is 72 px, but spaces hang past the edge.
        { "hello world foo", 70, { "hello world ", "foo" } },
        { "hello world foo", 1000, { "hello world foo" } },
        { "hello world foo", std::nullopt, { "hello world foo" } },
        // A word wider than the line is cut where it stops fitting, one character at least.
        { "abcdefghij", 25, { "abcd", "efgh", "ij" } },
        { "abc", 1, { "a", "b", "c" } },
        { "a\n\nb", 1000, { "a", "", "b" } },
        { "a\r\nb\n", std::nullopt, { "a", "b", "" } },
        { "", 50, { "" } },
    };
    FixedTextSystem text_system;
    for (auto const& c : cases) {
        SCOPED_TRACE(fmt::format("\"{}\" in {}", c.text, c.width.value_or(-1)));
        TextRun const run;
        auto const wrapped = text_system.layout(c.text, 10, { &run, 1 }, c.width, 12);
        EXPECT_EQ(line_texts(wrapped), c.expect);
        for (size_t i = 0; i < wrapped.lines.size(); ++i) {
            EXPECT_EQ(wrapped.lines[i].top, 12.0f * i);
            EXPECT_EQ(std::string_view(c.text).substr(wrapped.lines[i].start, c.expect[i].size()), c.expect[i]);
        }
    }
}

TEST(WrappedText, WidthLeavesOutHangingSpaces)
{
    FixedTextSystem text_system;
    TextRun const run;
    auto const wrapped = text_system.layout("hello world foo", 10, { &run, 1 }, 70, 12);
    EXPECT_FLOAT_EQ(wrapped.width, 66);
    EXPECT_FLOAT_EQ(wrapped.height(), 24);
}

TEST(WrappedText, OffsetsAndPositionsFindTheirLines)
{
    FixedTextSystem text_system;
    TextRun const run;
    // "hello " on the first line, "world" on the second.
    auto const wrapped = text_system.layout("hello world", 10, { &run, 1 }, 40, 12);
    ASSERT_EQ(line_texts(wrapped), (std::vector<std::string> { "hello ", "world" }));

    struct {
        size_t byte;
        Affinity affinity;
        float x;
        float y;
    } const positions[] = {
        { 0, Affinity::Downstream, 0, 0 },
        { 2, Affinity::Downstream, 12, 0 },
        // The soft break: the start of the next line, or the end of the line it ends.
        { 6, Affinity::Downstream, 0, 12 },
        { 6, Affinity::Upstream, 36, 0 },
        { 8, Affinity::Upstream, 12, 12 },
        { 11, Affinity::Downstream, 30, 12 },
    };
    for (auto const& c : positions) {
        SCOPED_TRACE(fmt::format("byte {} upstream {}", c.byte, c.affinity == Affinity::Upstream));
        auto const p = wrapped.position_for_index(c.byte, c.affinity);
        EXPECT_FLOAT_EQ(p.x, c.x);
        EXPECT_FLOAT_EQ(p.y, c.y);
    }

    struct {
        float x;
        float y;
        size_t expect;
    } const hits[] = {
        { 13, 5, 2 },
        { 13, 17, 8 },
        { 13, -40, 2 }, // above the first line
        { 13, 400, 8 }, // below the last
        { 500, 17, 11 },
    };
    for (auto const& c : hits) {
        SCOPED_TRACE(fmt::format("({}, {})", c.x, c.y));
        EXPECT_EQ(wrapped.index_for_position(c.x, c.y).index, c.expect);
    }
}

} // namespace
} // namespace vumo::gui
