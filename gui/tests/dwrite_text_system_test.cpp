// The DirectWrite text system on the fonts this machine has: families resolved before shaping,
// glyph records mapped back to UTF-8 bytes, carets and hits that round-trip on mixed scripts,
// right-to-left runs, truncation, wrapping, and font features; lines shaped while the system
// collection is still being built.

#include "gui/text/dwrite_text_system.h"
#include "platform/latch.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vumo::gui {
namespace {

class DWriteText : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto created = DWriteTextSystem::create();
        ASSERT_TRUE(created) << created.error().to_string();
        m_text = std::move(*created);
    }

    ShapedLine shape(std::string_view text, float size = 16, FontSpec font = {})
    {
        TextRun run;
        run.len_bytes = static_cast<uint32_t>(text.size());
        run.font = std::move(font);
        return m_text->shape_line(text, size, { &run, 1 });
    }

    std::unique_ptr<DWriteTextSystem> m_text;
};

std::vector<uint32_t> cluster_starts(ShapedLine const& line)
{
    std::set<uint32_t> starts;
    for (auto const& run : line.runs)
        for (auto const& glyph : run.glyphs)
            starts.insert(glyph.byte);
    return { starts.begin(), starts.end() };
}

TEST_F(DWriteText, MissingFamiliesResolveToAnInstalledOne)
{
    auto const families = m_text->font_families();
    ASSERT_FALSE(families.empty());
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end(),
        [](SharedString const& a, SharedString const& b) { return a.view() < b.view(); }));
    auto installed = [&](SharedString const& family) {
        return std::any_of(
            families.begin(), families.end(), [&](SharedString const& f) { return f.view() == family.view(); });
    };

    for (char const* requested : { "", "No Such Family 4711", "Segoe UI" }) {
        SCOPED_TRACE(requested);
        FontSpec const resolved = m_text->resolve(FontSpec { SharedString(requested), FontWeight::Bold, true, {} });
        EXPECT_TRUE(installed(resolved.family)) << resolved.family.view();
        EXPECT_EQ(resolved.weight, FontWeight::Bold);
        EXPECT_TRUE(resolved.italic);
        // A layout in a missing family still draws.
        ShapedLine const line = shape("Files", 16, FontSpec { SharedString(requested) });
        EXPECT_GT(line.width, 0);
        EXPECT_EQ(cluster_starts(line), (std::vector<uint32_t> { 0, 1, 2, 3, 4 }));
    }
    FontSpec const dejavu = m_text->resolve(FontSpec { SharedString("DejaVu Sans") });
    EXPECT_EQ(dejavu.family.view(), "DejaVu Sans");
}

TEST_F(DWriteText, GlyphsCarryUtf8OffsetsAndFacesForEveryScript)
{
    // Latin, CJK, an emoji outside the basic plane, Latin again, and a space at the end, for
    // which some builds draw no glyph.
    std::string const text = "a\u6587\U0001F600b ";
    ShapedLine const line = shape(text);
    EXPECT_EQ(cluster_starts(line), (std::vector<uint32_t> { 0, 1, 4, 8, 9 }));
    ASSERT_FALSE(line.runs.empty());
    ShapedGlyph const& space = line.runs.back().glyphs.back();
    EXPECT_NEAR(space.x + space.advance, line.width, 0.01f);
    EXPECT_GT(space.advance, 0);
    EXPECT_GT(line.ascent, 0);
    EXPECT_GT(line.descent, 0);
    for (auto const& run : line.runs) {
        EXPECT_NE(m_text->face(run.font), nullptr);
        EXPECT_EQ(run.bidi_level, 0);
    }
    EXPECT_EQ(m_text->face(FontId { 100000 }), nullptr);

    // The same text shaped again names the same faces.
    ShapedLine const again = shape(text);
    ASSERT_EQ(again.runs.size(), line.runs.size());
    for (size_t i = 0; i < line.runs.size(); ++i)
        EXPECT_EQ(again.runs[i].font, line.runs[i].font);
}

TEST_F(DWriteText, EveryCharacterOfAccentedWordsIsItsOwnCluster)
{
    struct {
        char const* text;
        std::vector<uint32_t> starts;
    } const cases[] = {
        { "caf\u00E9", { 0, 1, 2, 3 } },
        { "\u00E9t\u00E9", { 0, 2, 3 } },
        { "a\u00FCb", { 0, 1, 3 } },
        // A base letter and its combining accent stay one character.
        { "ne\u0301e", { 0, 1, 4 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        ShapedLine const line = shape(c.text);
        EXPECT_EQ(cluster_starts(line), c.starts);
    }
}

TEST_F(DWriteText, IndexAndXRoundTripOnEveryClusterBoundaryOfMixedScripts)
{
    for (std::string const text : { "Report \u6587\u4EF6\u5939 \U0001F600 final.txt", "\u6771\u4EAC\U0001F4C1abc" }) {
        SCOPED_TRACE(text);
        ShapedLine const line = shape(text, 14);
        ASSERT_TRUE(line.is_simple());
        auto boundaries = cluster_starts(line);
        boundaries.push_back(static_cast<uint32_t>(text.size()));
        float previous = -1;
        for (uint32_t byte : boundaries) {
            SCOPED_TRACE(fmt::format("byte {}", byte));
            float const x = line.x_for_index(byte);
            EXPECT_GT(x, previous);
            previous = x;
            EXPECT_EQ(line.index_for_x(x).index, byte);
            // A hit a little inside a cluster still comes back to its nearer edge.
            EXPECT_EQ(line.index_for_x(x + 0.5f).index, byte);
        }
        EXPECT_FLOAT_EQ(line.x_for_index(text.size()), line.width);
    }
}

TEST_F(DWriteText, RightToLeftRunsLieRightToLeft)
{
    // Two Latin letters, then alef and bet.
    std::string const text = "ab\u05D0\u05D1";
    ShapedLine const line = shape(text, 20);
    ASSERT_FALSE(line.runs.empty());
    EXPECT_FALSE(line.is_simple());
    ShapedRun const& hebrew = line.runs.back();
    ASSERT_EQ(hebrew.glyphs.size(), 2u);
    EXPECT_EQ(hebrew.bidi_level % 2, 1);
    EXPECT_EQ(hebrew.glyphs[0].byte, 2u);
    EXPECT_GT(hebrew.glyphs[0].x, hebrew.glyphs[1].x);
    EXPECT_NEAR(hebrew.glyphs[0].x + hebrew.glyphs[0].advance, line.width, 0.01f);

    float const after_b = line.x_for_index(2, false);
    EXPECT_NEAR(after_b, hebrew.glyphs[1].x, 0.01f);
    EXPECT_NEAR(line.x_for_index(2, true), line.width, 0.01f);
    // A hit on alef's right half lands before it, on its leading side.
    EXPECT_EQ(line.index_for_x(line.width - 1), (TextHit { 2, true }));
}

TEST_F(DWriteText, TruncatedLinesEndInAnEllipsisAndFit)
{
    for (std::string const text : { "Quarterly report \u6587\u4EF6 final version.txt",
             // The Hebrew alphabet as one word, laid out right to left.
             "\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7\u05D8\u05D9\u05DB\u05DC\u05DE\u05E0\u05E1\u05E2"
             "\u05E4\u05E6\u05E7\u05E8\u05E9\u05EA" }) {
        SCOPED_TRACE(text);
        ShapedLine const line = shape(text, 14);
        // A third of the width keeps a good part of the text.
        ShapedLine const third = m_text->truncate(line, line.width / 3);
        EXPECT_GT(third.text.size(), text.size() / 5);
        for (float const width : { line.width / 2, line.width - 1, 30.0f, 1.0f }) {
            SCOPED_TRACE(fmt::format("width {}", width));
            ShapedLine const cut = m_text->truncate(line, width);
            std::string_view const shown = cut.text.view();
            ASSERT_TRUE(shown.ends_with("\u2026"));
            std::string_view const kept = shown.substr(0, shown.size() - 3);
            EXPECT_TRUE(std::string_view(text).starts_with(kept));
            if (!kept.empty()) {
                EXPECT_LE(cut.width, width);
            }
        }
        EXPECT_EQ(m_text->truncate(line, line.width).text.view(), text);
    }
}

TEST_F(DWriteText, WrappedLinesCoverTheTextAndFitTheirWidth)
{
    std::string const text = "The quick brown fox jumps over the lazy dog and keeps running far away";
    TextRun run;
    run.len_bytes = static_cast<uint32_t>(text.size());
    auto const wrapped = m_text->layout(text, 14, { &run, 1 }, 120.0f, 18);
    ASSERT_GT(wrapped.lines.size(), 2u);
    std::string joined;
    for (auto const& line : wrapped.lines) {
        EXPECT_EQ(line.start, joined.size());
        joined += line.line.text.view();
        std::string_view const t = line.line.text.view();
        size_t content = t.find_last_not_of(' ');
        content = content == std::string_view::npos ? 0 : content + 1;
        EXPECT_LE(line.line.x_for_index(content), 120.5f) << t;
    }
    EXPECT_EQ(joined, text);
    EXPECT_LE(wrapped.width, 120.5f);
    EXPECT_FLOAT_EQ(wrapped.height(), 18.0f * wrapped.lines.size());

    struct {
        char const* text;
        std::vector<std::string> lines;
        std::vector<uint32_t> starts;
    } const hard_breaks[] = {
        { "one\ntwo", { "one", "two" }, { 0, 4 } },
        { "one\r\ntwo", { "one", "two" }, { 0, 5 } },
        { "one\n", { "one", "" }, { 0, 4 } },
        { "\n\nx", { "", "", "x" }, { 0, 1, 2 } },
    };
    for (auto const& c : hard_breaks) {
        SCOPED_TRACE(c.text);
        auto const wrapped = m_text->layout(c.text, 14, { &run, 1 }, 500.0f, 18);
        std::vector<std::string> lines;
        std::vector<uint32_t> starts;
        for (auto const& line : wrapped.lines) {
            lines.emplace_back(line.line.text.view());
            starts.push_back(line.start);
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(starts, c.starts);
    }
}

TEST_F(DWriteText, StylesSplitRunsAndFeaturesReachTheShaper)
{
    // Three styles over one text: the glyph runs follow them even when the face stays the same.
    std::string const text = "aaabbbccc";
    TextRun runs[3];
    for (auto& run : runs)
        run.len_bytes = 3;
    runs[1].font.weight = FontWeight::Bold;
    ShapedLine const line = m_text->shape_line(text, 16, runs);
    ASSERT_EQ(line.runs.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(line.runs[i].run_index, i);
        EXPECT_EQ(line.runs[i].glyphs.front().byte, 3 * i);
    }

    auto glyphs_of = [](ShapedLine const& line) {
        std::vector<uint32_t> out;
        for (auto const& run : line.runs)
            for (auto const& glyph : run.glyphs)
                out.push_back(glyph.glyph);
        return out;
    };
    // DejaVu Sans joins "ffi" into one glyph unless standard ligatures are switched off.
    FontSpec ligatures { SharedString("DejaVu Sans") };
    FontSpec no_ligatures = ligatures;
    no_ligatures.features.push_back(FontFeature { { 'l', 'i', 'g', 'a' }, 0 });
    EXPECT_EQ(glyphs_of(shape("ffi", 20, ligatures)).size(), 1u);
    EXPECT_EQ(glyphs_of(shape("ffi", 20, no_ligatures)).size(), 3u);
    // Noto Sans has figures of equal width by default and proportional ones on request.
    FontSpec tabular { SharedString("Noto Sans") };
    FontSpec proportional = tabular;
    proportional.features.push_back(FontFeature::on("pnum"));
    ShapedLine const equal = shape("0123", 20, tabular);
    ShapedLine const varied = shape("0123", 20, proportional);
    EXPECT_NE(glyphs_of(equal), glyphs_of(varied));
    EXPECT_NE(equal.width, varied.width);
}

// Before the system collection is there, plain text is shaped with the faces GDI names: the lines
// must come out as they will once the collection is there, or the first frame would shift when
// it comes. Text those faces cannot show waits for the collection rather than showing boxes.
TEST(DWriteTextEarly, LinesBeforeTheCollectionMatchLinesAfterIt)
{
    Latch release(1);
    Latch ready(1);
    auto early = DWriteTextSystem::create(DWriteTextSystem::BackgroundFonts {
        .on_ready = [&] { ready.count_down(); },
        .before_build_for_testing = [&] { release.wait(); },
    });
    ASSERT_TRUE(early) << early.error().to_string();
    auto settled = DWriteTextSystem::create();
    ASSERT_TRUE(settled) << settled.error().to_string();

    FontSpec ui; // the UI font, as views ask for it
    FontSpec missing { SharedString("Segoe UI Variable Text"), FontWeight::Normal, false, { FontFeature::on("tnum") } };
    FontSpec bold { SharedString(), FontWeight::Bold, false, {} };
    struct {
        char const* text;
        std::vector<FontSpec> styles; // one per equal share of the text's bytes
    } const cases[] = {
        { "Files and folders", { ui } },
        { "Report 2024 final.txt", { missing } },
        { "12,345 KB  café", { missing, bold } },
        { "Name", { bold } },
        { "", { ui } },
    };
    auto runs_of = [](std::string_view text, std::vector<FontSpec> const& styles) {
        std::vector<TextRun> runs;
        size_t const share = text.size() / styles.size();
        for (size_t i = 0; i < styles.size(); ++i) {
            TextRun run;
            run.len_bytes = static_cast<uint32_t>(i + 1 < styles.size() ? share : text.size() - share * i);
            run.font = styles[i];
            runs.push_back(run);
        }
        return runs;
    };
    auto expect_same = [](ShapedLine const& a, ShapedLine const& b) {
        EXPECT_NEAR(a.width, b.width, 0.01f);
        EXPECT_NEAR(a.ascent, b.ascent, 0.01f);
        EXPECT_NEAR(a.descent, b.descent, 0.01f);
        ASSERT_EQ(a.runs.size(), b.runs.size());
        for (size_t r = 0; r < a.runs.size(); ++r) {
            EXPECT_EQ(a.runs[r].run_index, b.runs[r].run_index);
            ASSERT_EQ(a.runs[r].glyphs.size(), b.runs[r].glyphs.size());
            for (size_t g = 0; g < a.runs[r].glyphs.size(); ++g) {
                EXPECT_EQ(a.runs[r].glyphs[g].glyph, b.runs[r].glyphs[g].glyph);
                EXPECT_EQ(a.runs[r].glyphs[g].byte, b.runs[r].glyphs[g].byte);
                EXPECT_NEAR(a.runs[r].glyphs[g].x, b.runs[r].glyphs[g].x, 0.01f);
            }
        }
    };

    // The collection is held back: these lines can only come from the early faces.
    std::vector<ShapedLine> before;
    for (auto const& c : cases) {
        auto const runs = runs_of(c.text, c.styles);
        before.push_back((*early)->shape_line(c.text, 15, runs));
    }
    EXPECT_EQ((*early)->resolve(missing).family, (*settled)->resolve(missing).family);
    EXPECT_EQ((*early)->generation(), 0u);

    // Chinese text is not in the UI face: shaping it waits for the collection, here on a thread of
    // its own while this one lets the collection be built.
    ShapedLine chinese;
    std::thread waiting([&] { chinese = (*early)->shape_line("\u6587\u6863", 15, runs_of("\u6587\u6863", { ui })); });
    release.count_down();
    waiting.join();
    ready.wait();
    EXPECT_EQ((*early)->generation(), 1u);
    ASSERT_FALSE(chinese.runs.empty());
    for (auto const& run : chinese.runs)
        for (auto const& glyph : run.glyphs)
            EXPECT_NE(glyph.glyph, 0u) << "a missing glyph: the line did not wait for the fallback fonts";

    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        auto const runs = runs_of(cases[i].text, cases[i].styles);
        expect_same(before[i], (*settled)->shape_line(cases[i].text, 15, runs));
        expect_same((*early)->shape_line(cases[i].text, 15, runs), (*settled)->shape_line(cases[i].text, 15, runs));
    }
}

} // namespace
} // namespace vumo::gui
