#include "core/index/name_patterns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace vumo::core {
namespace {

TEST(NamePatterns, SplitsTheFolderPartOffAtTheLastSeparator)
{
    struct {
        std::string_view text;
        std::optional<std::string> folder;
        std::string name;
    } const cases[] = {
        { "report", std::nullopt, "report" },
        { "docs\\report", "docs", "report" },
        { "a/b \\ c d", "a/b", "c d" },
        { "\\report", std::nullopt, "report" },
        { " \\report", std::nullopt, "report" },
        { "docs\\", "docs", "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        QueryPathParts const parts = split_query_path(c.text);
        EXPECT_EQ(parts.folder, c.folder);
        EXPECT_EQ(parts.name, c.name);
    }
}

TEST(NamePatterns, WordsAreMarkedExactByMode)
{
    struct {
        std::string_view text;
        std::string all_exact;
        std::string short_exact;
    } const cases[] = {
        { "", "", "" },
        { "a b", "'a 'b", "'a 'b" },
        { "  ab\t abc  ", "'ab 'abc", "'ab abc" },
        { "\xE4\xB8\xAD\xE5\x9B\xBD", "'\xE4\xB8\xAD\xE5\x9B\xBD",
            "\xE4\xB8\xAD\xE5\x9B\xBD" }, // two Han characters stay fuzzy
        { "\xC3\xA9", "'\xC3\xA9", "\xC3\xA9" }, // two bytes but not ASCII
        { "^ab cd$ !x 'y \\z", "^ab cd$ !x 'y \\z", "^ab cd$ !x 'y \\z" },
        { "a\xE3\x80\x80"
          "b",
            "'a 'b", "'a 'b" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mark_words_exact(c.text), c.all_exact);
        EXPECT_EQ(mark_short_words_exact(c.text), c.short_exact);
    }
}

TEST(NamePatterns, ModesDecideWhichNamesMatch)
{
    Matcher matcher;
    struct {
        std::string_view name_part;
        uint8_t mode;
        std::string_view name;
        bool matches;
    } const cases[] = {
        { "rpt", 0, "report.txt", true },
        { "rpt", 1, "report.txt", false },
        { "port", 1, "report.txt", true },
        { "a b", 0, "b_then_a", true },
        { "ab", 0, "a_b", false },
        { "ab", 0, "cab", true },
        { "abc", 0, "a_b_c", true },
        { "abc", 2, "a_b_c", true },
        { "^rep txt$", 1, "Report.TXT", true },
        { "^port", 0, "report", false },
        { "!tmp rep", 0, "report.tmp", false },
        { "!tmp rep", 0, "report.txt", true },
        { "cafe", 1, "Caf\xC3\xA9.doc", true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.name_part) + " / " + std::string(c.name));
        EXPECT_EQ(matcher.score(build_name_pattern(c.name_part, c.mode), c.name, nullptr).has_value(), c.matches);
    }

    // Folder parts keep short words fuzzy except in mode 1.
    EXPECT_TRUE(matcher.score(build_folder_pattern("dc", 0), "C:\\docs", nullptr));
    EXPECT_FALSE(matcher.score(build_folder_pattern("dc", 1), "C:\\docs", nullptr));

    EXPECT_FALSE(build_exact_patterns("docs", "rep", 0));
    EXPECT_FALSE(build_exact_patterns("docs", "", 2));
    auto const exact = build_exact_patterns(std::nullopt, "rpt", 2);
    ASSERT_TRUE(exact);
    EXPECT_FALSE(exact->exact_folder);
    EXPECT_FALSE(matcher.score(exact->exact_name, "report", nullptr));
    auto const with_folder = build_exact_patterns("dc", "rep", 2);
    ASSERT_TRUE(with_folder && with_folder->exact_folder);
    EXPECT_FALSE(matcher.score(*with_folder->exact_folder, "C:\\docs", nullptr));
}

TEST(NamePatterns, PatternSyntax)
{
    Matcher matcher;
    struct {
        std::string_view pattern;
        std::string_view text;
        bool matches;
    } const cases[] = {
        { "a\\ b", "xa by", true },
        { "a\\ b", "ab", false },
        { "\\!x", "a!x", true },
        { "^abc$", "ABC", true },
        { "^abc$", "abcd", false },
        { "'bc", "abcd", true },
        { "!", "anything", true },
        { "", "anything", true },
        { "zz", "", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + std::string(c.text));
        EXPECT_EQ(matcher.score(parse_pattern(c.pattern), c.text, nullptr).has_value(), c.matches);
    }
}

TEST(NamePatterns, BetterPlacedMatchesScoreHigher)
{
    Matcher matcher;
    struct {
        std::string_view pattern;
        std::string_view better;
        std::string_view worse;
    } const cases[] = {
        { "rep", "my report", "xrxexpx" },
        { "rep", "old\\report", "preparer" },
        { "'port", "port.txt", "report.txt" },
        { "fb", "FooBar", "foxbat" },
        { "abc", "abc_file", "a_b_c_file" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + ": " + std::string(c.better) + " > " + std::string(c.worse));
        Pattern const pattern = parse_pattern(c.pattern);
        auto const better = matcher.score(pattern, c.better, nullptr);
        auto const worse = matcher.score(pattern, c.worse, nullptr);
        ASSERT_TRUE(better && worse);
        EXPECT_GT(*better, *worse);
    }
}

TEST(NamePatterns, PositionsBecomeHighlightRanges)
{
    Matcher matcher;
    struct {
        std::string_view pattern;
        std::string_view name;
        Ranges ranges;
    } const cases[] = {
        { "rep", "my report", { { 3, 6 } } },
        { "'txt", "a.txt.txt", { { 2, 5 } } },
        { "^my port", "my report", { { 0, 2 }, { 5, 9 } } },
        // The best placed run lies between the first and the last place the letters could go.
        { "ab", "zab ab zab", { { 4, 6 } } },
        { "rpt", "r_rpt_p_t", { { 2, 5 } } },
        { "caf", "Caf\xC3\xA9 caf", { { 0, 3 } } },
        // 中国.txt through its reading "zhongguo.txt": the two Han characters light up.
        { "zhongguo", "\xE4\xB8\xAD\xE5\x9B\xBD.txt", { { 0, 6 } } },
        { "zg txt", "\xE4\xB8\xAD\xE5\x9B\xBD.txt", { { 0, 6 }, { 7, 10 } } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + std::string(c.name));
        std::vector<uint32_t> positions { 99 };
        ScoredMatch const match = score_name_with_positions(parse_pattern(c.pattern), c.name, matcher, positions);
        ASSERT_TRUE(match.matched);
        ASSERT_FALSE(positions.empty());
        EXPECT_EQ(positions.front(), 99u); // appended, not replaced
        positions.erase(positions.begin());
        EXPECT_EQ(match_positions_to_ranges(c.name, positions), c.ranges);
    }
}

TEST(NamePatterns, PinyinMatchesAreWorthThreeQuarters)
{
    Matcher matcher;
    Pattern const pattern = parse_pattern("zhongguo");
    auto const direct = matcher.score(pattern, "zhongguo.txt", nullptr);
    ASSERT_TRUE(direct);
    std::vector<uint32_t> positions;
    ScoredMatch const through_reading
        = score_name_with_positions(pattern, "\xE4\xB8\xAD\xE5\x9B\xBD.txt", matcher, positions);
    EXPECT_EQ(through_reading, (ScoredMatch { true, *direct - *direct / 4 }));
    EXPECT_EQ(fuzzy_score_with_pinyin(pattern, "\xE4\xB8\xAD\xE5\x9B\xBD.txt", matcher), through_reading);
    EXPECT_EQ(fuzzy_score_with_pinyin(pattern, "zhongguo.txt", matcher), (ScoredMatch { true, *direct }));

    // A name that matches directly keeps its own match although a reading would do better.
    positions.clear();
    Pattern const h = parse_pattern("h");
    ScoredMatch const own = score_name_with_positions(h, "x\xE8\xA1\x8Ch", matcher, positions); // x行h
    EXPECT_TRUE(own.matched);
    EXPECT_EQ(positions, std::vector<uint32_t> { 2 });

    positions.clear();
    EXPECT_EQ(score_name_with_positions(parse_pattern("qq"), "\xE4\xB8\xAD", matcher, positions), ScoredMatch {});
    EXPECT_TRUE(positions.empty());
}

TEST(NamePatterns, RangesFromPositions)
{
    struct {
        std::string_view text;
        std::vector<uint32_t> positions;
        Ranges ranges;
    } const cases[] = {
        { "abcdef", { 3, 1, 2, 2, 7 }, { { 1, 4 } } },
        { "\xE4\xB8\xAD\xE5\x9B\xBD.t", { 0, 1 }, { { 0, 6 } } },
        { "\xE4\xB8\xAD\xE5\x9B\xBD.t", { 0, 2 }, { { 0, 3 }, { 6, 7 } } },
        { "abc", {}, {} },
        { "\xF0\x9F\x98\x80", { 0 }, { { 0, 4 } } },
        { "", { 0 }, {} },
        // More than twenty positions take the general sort.
        { "abcdefghijklmnopqrstuvwxyz",
            { 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 3, 3 },
            { { 3, 4 }, { 5, 26 } } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<uint32_t> positions = c.positions;
        EXPECT_EQ(match_positions_to_ranges(c.text, positions), c.ranges);
        EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
        EXPECT_EQ(std::adjacent_find(positions.begin(), positions.end()), positions.end());
    }
}

TEST(NamePatterns, LongNamesStillMatch)
{
    Matcher matcher;
    std::string name(5000, 'x');
    name += "report";
    std::vector<uint32_t> positions;
    Pattern const pattern = parse_pattern("xreport");
    ASSERT_TRUE(score_name_with_positions(pattern, name, matcher, positions).matched);
    EXPECT_EQ(positions.size(), 7u);
    EXPECT_TRUE(std::all_of(positions.begin(), positions.end(), [&](uint32_t p) { return p < name.size(); }));
}

// A search that keeps only its best matches trusts these bounds to leave names unweighed: a name
// that scored above its bound would be missing from the results. Hand-picked texts, where the
// bounds are tight, then many random ones from a small alphabet, compared with the full weighing.
TEST(NamePatterns, QuickFuzzyAnswersAgreeWithTheFullScore)
{
    Matcher matcher;
    auto check = [&](std::string_view needle, std::string_view text) {
        SCOPED_TRACE(std::string(needle) + " in \"" + std::string(text) + "\"");
        Pattern const pattern = parse_pattern(needle);
        auto const bounds = fuzzy_bounds(pattern);
        ASSERT_TRUE(bounds);
        auto const score = matcher.score(pattern, text, nullptr);
        switch (quick_fuzzy_match(pattern, text)) {
        case QuickFuzzy::NoMatch:
            EXPECT_FALSE(score);
            break;
        case QuickFuzzy::AtStart:
            ASSERT_TRUE(score);
            EXPECT_EQ(*score, bounds->at_start);
            break;
        case QuickFuzzy::Elsewhere:
            ASSERT_TRUE(score);
            EXPECT_LE(*score, bounds->elsewhere);
            EXPECT_LT(*score, bounds->at_start);
            break;
        case QuickFuzzy::Weigh:
            EXPECT_TRUE(text.find_first_of("/\\") != std::string_view::npos
                || std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
            break;
        }
    };
    struct {
        std::string_view needle;
        std::string_view text;
        QuickFuzzy quick;
    } const cases[] = {
        { "rep", "Report 2021.pdf", QuickFuzzy::AtStart },
        { "rep", "rep", QuickFuzzy::AtStart },
        { "rep", "my report", QuickFuzzy::Elsewhere },
        { "rep", "Screenshot.png", QuickFuzzy::Elsewhere },
        { "rep", "ReP", QuickFuzzy::AtStart },
        { "rep", "rap", QuickFuzzy::NoMatch },
        // Begins at the start and breaks off late: the most a text not beginning with the needle scores.
        { "reporx", "reporTx", QuickFuzzy::Elsewhere },
        { "reporx", "repor_x", QuickFuzzy::Elsewhere },
        { "a", "b a", QuickFuzzy::Elsewhere },
        { "ab", "x\tab", QuickFuzzy::Elsewhere },
        { "rep", "docs\\report", QuickFuzzy::Weigh },
        { "rep", "r\xC3\xA9port", QuickFuzzy::Weigh },
    };
    for (auto const& c : cases) {
        check(c.needle, c.text);
        EXPECT_EQ(quick_fuzzy_match(parse_pattern(c.needle), c.text), c.quick) << c.needle << " in " << c.text;
    }
    std::mt19937 random(11);
    static constexpr std::string_view alphabet = "abAB _-.1";
    auto word = [&](size_t most) {
        std::string text;
        for (size_t n = 1 + random() % most; n > 0; --n)
            text += alphabet[random() % alphabet.size()];
        return text;
    };
    for (int i = 0; i < 20000; ++i) {
        std::string needle = word(5);
        std::erase(needle, ' ');
        if (!needle.empty())
            check(needle, word(12));
    }

    EXPECT_FALSE(fuzzy_bounds(parse_pattern("rep ort")));
    EXPECT_FALSE(fuzzy_bounds(parse_pattern("'rep")));
    EXPECT_FALSE(fuzzy_bounds(parse_pattern("!rep")));
}

} // namespace
} // namespace vumo::core
