// Carets and hit testing on shaped lines built by hand: plain left-to-right lines, a line that
// turns right to left halfway, and lines with nothing in them.

#include "gui/text/text_geometry.h"

#include "gui/text/text_system.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace vumo::gui {
namespace {

// A line of one run whose glyphs stand at the given (x, byte offset) pairs, in logical order.
ShapedLine line_of(std::string const& text, std::initializer_list<std::pair<float, uint32_t>> glyphs, float width)
{
    ShapedLine line;
    line.text = SharedString(text);
    line.width = width;
    ShapedRun run;
    for (auto [x, byte] : glyphs)
        run.glyphs.push_back({ 0, x, 0, byte });
    if (!run.glyphs.empty())
        line.runs.push_back(std::move(run));
    return line;
}

TEST(TextGeometry, PlainLineHitsTheNearestBoundary)
{
    ShapedLine const abc = line_of("abc", { { 0, 0 }, { 10, 1 }, { 20, 2 } }, 30);
    ShapedLine const a = line_of("a", { { 0, 0 } }, 8);
    struct {
        ShapedLine const* line;
        float x;
        size_t expect;
    } const cases[] = {
        { &abc, -5, 0 },
        { &abc, 4, 0 },
        { &abc, 14, 1 }, // the start of "b" lies 4 away, that of "c" 6
        { &abc, 16, 2 },
        // On the last character the nearer of its start and the line's end wins.
        { &abc, 21, 2 },
        { &abc, 25, 3 },
        { &abc, 29, 3 },
        { &abc, 90, 3 },
        { &a, 3, 0 },
        { &a, 5, 1 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(fmt::format("\"{}\" at x {}", c.line->text.view(), c.x));
        EXPECT_TRUE(c.line->is_simple());
        EXPECT_EQ(c.line->index_for_x(c.x), (TextHit { c.expect, false }));
    }
    EXPECT_EQ(abc.x_for_index(0), 0);
    EXPECT_EQ(abc.x_for_index(2), 20);
    EXPECT_EQ(abc.x_for_index(3), 30);
    EXPECT_EQ(abc.x_for_index(3, true), 30);
}

// "ab" and then two Hebrew letters (two bytes each) laid out right to left: alef, logically
// first, stands at the far right.
ShapedLine mixed_line() { return line_of("ab\u05D0\u05D1", { { 0, 0 }, { 10, 1 }, { 30, 2 }, { 20, 4 } }, 40); }

TEST(TextGeometry, ClustersOfAMixedLineTakeTheirDirectionFromTheirNeighbours)
{
    ShapedLine const line = mixed_line();
    EXPECT_FALSE(line.is_simple());
    auto const clusters = visual_clusters(line);
    std::vector<VisualCluster> const expect {
        { 0, 1, 0, 10, false },
        { 1, 2, 10, 20, false },
        { 4, 6, 20, 30, true },
        { 2, 4, 30, 40, true },
    };
    EXPECT_EQ(clusters, expect);
}

TEST(TextGeometry, CaretAtADirectionChangeFollowsTheTrailingFlag)
{
    ShapedLine const line = mixed_line();
    struct {
        size_t byte;
        bool trailing;
        float expect;
    } const cases[] = {
        { 0, false, 0 },
        { 1, false, 10 },
        // Between "b" and alef: the end of "b", or the start of alef at the far right.
        { 2, false, 20 },
        { 2, true, 40 },
        // Between alef and bet: bet starts where alef's left edge is.
        { 4, false, 30 },
        { 4, true, 30 },
        { 6, false, 20 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(fmt::format("byte {} trailing {}", c.byte, c.trailing));
        EXPECT_FLOAT_EQ(line.x_for_index(c.byte, c.trailing), c.expect);
    }
}

TEST(TextGeometry, HitsOnARightToLeftClusterSayWhichSideTheyFellOn)
{
    ShapedLine const line = mixed_line();
    struct {
        float x;
        TextHit expect;
    } const cases[] = {
        { 3, { 0, true } },
        { 7, { 1, false } },
        { 16, { 2, false } },
        // Bet spans 20 to 30: its right half is its start, its left half its end.
        { 27, { 4, true } },
        { 22, { 6, false } },
        // Alef spans 30 to 40.
        { 38, { 2, true } },
        { 33, { 4, false } },
        { 90, { 2, true } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(fmt::format("x {}", c.x));
        EXPECT_EQ(line.index_for_x(c.x), c.expect);
    }
}

TEST(TextGeometry, SelectionsGiveOneSpanPerVisualStretch)
{
    ShapedLine const abc = line_of("abc", { { 0, 0 }, { 10, 1 }, { 20, 2 } }, 30);
    ShapedLine const mixed = mixed_line();
    using Spans = std::vector<std::pair<float, float>>;
    struct {
        ShapedLine const* line;
        size_t start;
        size_t end;
        Spans expect;
    } const cases[] = {
        { &abc, 0, 3, { { 0, 30 } } },
        { &abc, 1, 2, { { 10, 20 } } },
        { &abc, 1, 1, {} },
        // "b" and alef: bet lies between them on the screen.
        { &mixed, 1, 4, { { 10, 20 }, { 30, 40 } } },
        // Both Hebrew letters: one stretch at the right.
        { &mixed, 2, 6, { { 20, 40 } } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(fmt::format("\"{}\" {}..{}", c.line->text.view(), c.start, c.end));
        EXPECT_EQ(c.line->selection_spans(c.start, c.end), c.expect);
    }
}

TEST(TextGeometry, LinesWithoutGlyphsPutEverythingAtTheStart)
{
    for (ShapedLine const& line : { line_of("", {}, 0), line_of("  ", {}, 0) }) {
        SCOPED_TRACE(fmt::format("\"{}\"", line.text.view()));
        EXPECT_EQ(line.x_for_index(0), 0);
        EXPECT_EQ(line.x_for_index(1, true), 0);
        EXPECT_EQ(line.index_for_x(12), (TextHit { 0, false }));
    }
}

TEST(TextGeometry, SingleClusterLinesTakeTheDirectionOfTheirCharacter)
{
    // A lone Hebrew letter after a glyph that falls back: direction comes from the character.
    ShapedLine const hebrew = line_of("\u05D0", { { 5, 0 }, { 0, 0 } }, 10);
    ShapedLine const latin = line_of("x", { { 5, 0 }, { 0, 0 } }, 10);
    ASSERT_FALSE(hebrew.is_simple());
    EXPECT_EQ(visual_clusters(hebrew).size(), 1u);
    EXPECT_TRUE(visual_clusters(hebrew).front().rtl);
    EXPECT_FALSE(visual_clusters(latin).front().rtl);
    // The caret after a right-to-left letter is at its left edge.
    EXPECT_FLOAT_EQ(hebrew.x_for_index(2), 0);
    EXPECT_FLOAT_EQ(latin.x_for_index(1), 10);
}

} // namespace
} // namespace vumo::gui
