#include "core/index_query/query.h"
#include "platform/current_locale.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace vumo::core {
namespace {

constexpr uint64_t max_u64 = std::numeric_limits<uint64_t>::max();
constexpr int64_t min_i64 = std::numeric_limits<int64_t>::min();
constexpr int64_t max_i64 = std::numeric_limits<int64_t>::max();

// Wednesday 2024-05-15 12:00:00 UTC, and UTC midnights around it.
constexpr int64_t now = 1715774400;
constexpr int64_t may_13 = 1715558400;
constexpr int64_t may_14 = 1715644800;
constexpr int64_t may_15 = 1715731200;
constexpr int64_t may_16 = 1715817600;
constexpr int64_t may_1 = 1714521600;
constexpr int64_t jun_1 = 1717200000;
constexpr int64_t jan_1_2023 = 1672531200;
constexpr int64_t jan_1_2024 = 1704067200;
constexpr int64_t jan_1_2025 = 1735689600;
constexpr int64_t feb_1_2024 = 1706745600;
constexpr int64_t mar_1_2024 = 1709251200;
constexpr int64_t mar_2_2024 = 1709337600;
constexpr int64_t dec_1_2024 = 1733011200;
constexpr int64_t day = 86400;

class LocaleGuard {
public:
    explicit LocaleGuard(std::string_view code)
        : m_saved(current_locale())
    {
        set_current_locale(code);
    }
    ~LocaleGuard() { set_current_locale(m_saved); }

private:
    std::string m_saved;
};

TEST(QueryTokens, CutAtWhiteSpaceOutsideQuotes)
{
    struct {
        std::string_view query;
        std::vector<QueryToken> tokens;
    } const cases[] = {
        { "", {} },
        { " \t ", {} },
        { "a  bc", { { 0, "a" }, { 3, "bc" } } },
        { "say \"hello  world\" x", { { 0, "say" }, { 4, "\"hello  world\"" }, { 19, "x" } } },
        { "ab\"c d\"e f", { { 0, "ab\"c d\"e" }, { 9, "f" } } },
        { "x \"open to the end", { { 0, "x" }, { 2, "\"open to the end" } } },
        // U+3000 (ideographic space) and U+00A0 separate like a space; U+200B (not white space) does not.
        { "\xE6\x96\x87\xE3\x80\x80\xE4\xBB\xB6\xC2\xA0z",
            { { 0, "\xE6\x96\x87" }, { 6, "\xE4\xBB\xB6" }, { 11, "z" } } },
        { "a\xE2\x80\x8B"
          "b",
            { { 0,
                "a\xE2\x80\x8B"
                "b" } } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(tokenize_query(c.query), c.tokens);
    }
}

TEST(QueryParse, TermsThatDoNotReadStayInTheTextAsTyped)
{
    std::string_view const queries[] = {
        "foo:bar",
        "a:b",
        "abcdefghijklm:x",
        "size:abc",
        "size:<0",
        "size:1..x",
        "size:1.2.3",
        "file:x",
        "folder:yes",
        "ext:",
        "type:",
        "type:,;",
        "type:image,nonsense",
        "dm:never",
        "dm:1969",
        "dm:2024-13",
        "dm:2024-05-32",
        "dm:2024--05",
        "dm:2024..",
        "dm:",
        "*.",
        "*.a.b",
        "*.a*",
        "nocolon",
        "\"unbalanced size:1",
    };
    for (std::string_view query : queries) {
        SCOPED_TRACE(query);
        ParsedQuery const parsed = parse_query(query, now, 0);
        EXPECT_EQ(parsed.text, query);
        EXPECT_FALSE(parsed.size_range);
        EXPECT_FALSE(parsed.modified_range);
        EXPECT_TRUE(parsed.extensions.empty());
        EXPECT_TRUE(parsed.categories.empty());
        EXPECT_EQ(parsed.entry_kind, EntryKindFilter::Any);
    }
}

TEST(QueryParse, FiltersFillTheirFieldsAndTheRestJoinsTheText)
{
    ParsedQuery const parsed = parse_query(
        "  report *.PDF  EXT:.TXT;,..Md \"two  words\" Type:pic;exe type:docs Content:\"q x\" final", now, 0);
    EXPECT_EQ(parsed.text, "report \"two  words\" final");
    EXPECT_EQ(parsed.extensions, (std::vector<std::string> { "pdf", "txt", "md" }));
    EXPECT_EQ(parsed.categories,
        (std::vector<TypeCategory> { TypeCategory::Image, TypeCategory::App, TypeCategory::Document }));
    EXPECT_EQ(parsed.content, "q x");
    EXPECT_EQ(parsed.entry_kind, EntryKindFilter::Any);
    EXPECT_EQ(parsed.match_mode, 0);

    // Unicode lower case for extensions; an ext: term of only separators is still a filter term.
    EXPECT_EQ(parse_query("*.ÄÖ", now, 0).extensions, std::vector<std::string> { "äö" });
    ParsedQuery const separators = parse_query("ext:;..", now, 0);
    EXPECT_TRUE(separators.text.empty());
    EXPECT_TRUE(separators.extensions.empty());

    EXPECT_EQ(parse_query("content:", now, 0).content, "");
    EXPECT_FALSE(parse_query("x", now, 0).content);
}

TEST(QueryParse, LaterTermsReplaceOrAddUp)
{
    ParsedQuery const parsed
        = parse_query("size:1 size:2 content:a content:b folder: file: dm:2023 dm:2024 *.a *.a", now, 0);
    EXPECT_EQ(parsed.size_range, std::pair(uint64_t { 2 }, uint64_t { 2 }));
    EXPECT_EQ(parsed.content, "b");
    EXPECT_EQ(parsed.entry_kind, EntryKindFilter::FilesOnly);
    EXPECT_EQ(parsed.modified_range, std::pair(jan_1_2024, jan_1_2025));
    EXPECT_EQ(parsed.extensions, (std::vector<std::string> { "a", "a" }));

    // A size range looks for files unless folders were asked for.
    EXPECT_EQ(parse_query("size:1", now, 0).entry_kind, EntryKindFilter::FilesOnly);
    EXPECT_EQ(parse_query("folder: size:1", now, 0).entry_kind, EntryKindFilter::FoldersOnly);
}

TEST(QueryParse, SizeValues)
{
    struct {
        std::string_view value;
        std::optional<uint64_t> bytes;
    } const cases[] = {
        { "10", 10 },
        { " 2GB ", 2147483648 },
        { "2 gb", std::nullopt },
        { "1.5k", 1536 },
        { "1.5KB", 1536 },
        { ".5k", 512 },
        { "5.", 5 },
        { "0.7", 0 },
        { "3b", 3 },
        { "1t", 1099511627776 },
        { "99999999999999999999tb", max_u64 },
        { "18446744073709551615", max_u64 },
        { "", std::nullopt },
        { "kb", std::nullopt },
        { ".", std::nullopt },
        { "1.2.3", std::nullopt },
        { "5x", std::nullopt },
        { "5 k b", std::nullopt },
        { "-5", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(parse_size_value(c.value), c.bytes);
    }
}

TEST(QueryParse, SizeRanges)
{
    using Range = std::pair<uint64_t, uint64_t>;
    struct {
        std::string_view term;
        Range range;
    } const cases[] = {
        { "size:empty", { 0, 0 } },
        { "size:Tiny", { 1, 10240 } },
        { "size:small", { 10241, 102400 } },
        { "size:medium", { 102401, 1048576 } },
        { "size:large", { 1048577, 16777216 } },
        { "size:huge", { 16777217, 134217728 } },
        { "size:gigantic", { 134217729, max_u64 } },
        { "size:1k..2k", { 1024, 2048 } },
        { "size:9..3", { 9, 3 } },
        { "size:>=5", { 5, max_u64 } },
        { "size:<=5", { 0, 5 } },
        { "size:<10", { 0, 9 } },
        { "size:>10", { 11, max_u64 } },
        { "size:>18446744073709551615", { max_u64, max_u64 } },
        { "size:=5k", { 5120, 5120 } },
        { "size:7", { 7, 7 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.term);
        ParsedQuery const parsed = parse_query(c.term, now, 0);
        EXPECT_EQ(parsed.size_range, c.range);
        EXPECT_TRUE(parsed.text.empty());
    }
}

TEST(QueryParse, DateTerms)
{
    using Range = std::optional<std::pair<int64_t, int64_t>>;
    int64_t const east = 7200; // local midnight is two hours before UTC midnight
    struct {
        std::string_view value;
        int64_t now;
        int64_t offset;
        Range range;
    } const cases[] = {
        { "today", now, 0, std::pair { may_15, may_16 } },
        { "TODAY", now, east, std::pair { may_15 - east, may_16 - east } },
        // 23:00 UTC is already the next local day two hours east, and still the day before five hours west.
        { "today", may_15 + 23 * 3600, east, std::pair { may_16 - east, may_16 + day - east } },
        { "today", may_15 + 2 * 3600, -18000, std::pair { may_14 + 18000, may_15 + 18000 } },
        { "yesterday", now, 0, std::pair { may_14, may_15 } },
        { "thisweek", now, 0, std::pair { may_13, may_13 + 7 * day } },
        { "thisweek", may_13, 0, std::pair { may_13, may_13 + 7 * day } },
        { "thisweek", may_13 - 1, 0, std::pair { may_13 - 7 * day, may_13 } },
        { "thismonth", now, east, std::pair { may_1 - east, jun_1 - east } },
        { "thismonth", dec_1_2024 + 5, 0, std::pair { dec_1_2024, jan_1_2025 } },
        { "thisyear", now, 0, std::pair { jan_1_2024, jan_1_2025 } },
        { "3d", now, east, std::pair { now - 3 * day, max_i64 } },
        { "+2h", now, 0, std::pair { now - 7200, max_i64 } },
        { "-1w", now, 0, std::pair { now + 7 * day, max_i64 } },
        { "99999999999999999d", now, 0, std::pair { min_i64, max_i64 } },
        { "2024", now, east, std::pair { jan_1_2024 - east, jan_1_2025 - east } },
        { "2024-02", now, 0, std::pair { feb_1_2024, mar_1_2024 } },
        { "2023/12", now, 0, std::pair { jan_1_2024 - 31 * day, jan_1_2024 } },
        { "2024.2.29", now, 0, std::pair { mar_1_2024 - day, mar_1_2024 } },
        { "2024-02-31", now, 0, std::pair { mar_2_2024, mar_2_2024 + day } },
        { "1969", now, 0, std::nullopt },
        { "2024-0", now, 0, std::nullopt },
        { "2024-1-0", now, 0, std::nullopt },
        { "2024-1-1-1", now, 0, std::nullopt },
        { "99999999999999", now, 0, std::nullopt },
        { "d", now, 0, std::nullopt },
        { "", now, 0, std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(parse_date_term(c.value, c.now, c.offset), c.range);
    }
}

TEST(QueryParse, DateValuesWithOperatorsAndRanges)
{
    using Range = std::pair<int64_t, int64_t>;
    struct {
        std::string_view term;
        Range range;
    } const cases[] = {
        { "dm:>=2024", { jan_1_2024, max_i64 } },
        { "dm:<=2024", { min_i64, jan_1_2025 } },
        { "dm:<2024", { min_i64, jan_1_2024 } },
        { "dm:>2024", { jan_1_2025, max_i64 } },
        { "dm:=2024", { jan_1_2024, jan_1_2025 } },
        { "datemodified:2023..2024", { jan_1_2023, jan_1_2025 } },
        { "DM:yesterday..today", { may_14, may_16 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.term);
        ParsedQuery const parsed = parse_query(c.term, now, 0);
        EXPECT_EQ(parsed.modified_range, c.range);
        EXPECT_TRUE(parsed.text.empty());
    }
}

TEST(QueryParse, DateWordsOfTheCurrentLanguage)
{
    using Range = std::optional<std::pair<int64_t, int64_t>>;
    struct {
        std::string_view locale;
        std::string_view value;
        Range range;
    } const cases[] = {
        { "fr", "AUJOURDHUI", std::pair { may_15, may_16 } },
        { "fr", "cetteannee", std::pair { jan_1_2024, jan_1_2025 } },
        { "fr", "today", std::pair { may_15, may_16 } },
        { "fr-CA", "hier", std::pair { may_14, may_15 } },
        { "zh-CN", "本周", std::pair { may_13, may_13 + 7 * day } },
        { "ja", "今日", std::pair { may_15, may_16 } },
        { "en", "hier", std::nullopt },
        { "xx", "yesterday", std::pair { may_14, may_15 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::string(c.value));
        LocaleGuard const locale(c.locale);
        EXPECT_EQ(parse_date_term(c.value, now, 0), c.range);
    }
}

TEST(QueryFilters, EachFilterAcceptsAndRejects)
{
    struct {
        std::string_view query;
        std::string_view name;
        bool is_folder;
        uint64_t size;
        int64_t modified;
        bool passes;
    } const cases[] = {
        { "anything", "x", true, 0, 0, true },
        { "file:", "x", true, 0, 0, false },
        { "file:", "x", false, 0, 0, true },
        { "folder:", "x", false, 0, 0, false },
        { "*.pdf", "a.PDF", false, 0, 0, true },
        { "*.pdf", "a.pdf.txt", false, 0, 0, false },
        { "*.pdf", "pdf", false, 0, 0, false },
        { "*.pdf", ".pdf", false, 0, 0, false },
        { "*.pdf", "a.pdf", true, 0, 0, false },
        { "ext:doc;pdf", "a.doc", false, 0, 0, true },
        { "size:10..20", "a", false, 10, 0, true },
        { "size:10..20", "a", false, 20, 0, true },
        { "size:10..20", "a", false, 21, 0, false },
        { "size:10..20", "a", false, 9, 0, false },
        { "dm:2024", "a", false, 0, jan_1_2024, true },
        { "dm:2024", "a", false, 0, jan_1_2025 - 1, true },
        { "dm:2024", "a", false, 0, jan_1_2025, false },
        { "dm:<2024", "a", false, 0, 0, false },
        { "dm:<2024", "a", false, 0, 1, true },
        { "type:pic", "a.JPG", false, 0, 0, true },
        { "type:pic", "a.mp3", false, 0, 0, false },
        { "type:pic", "jpg", false, 0, 0, false },
        { "type:pic", "dir", true, 0, 0, false },
        { "type:pic,folder", "dir", true, 0, 0, true },
        { "type:folder", "a.jpg", false, 0, 0, false },
        { "type:docs", "a.pdf", false, 0, 0, true },
        { "type:zip", "a.iso", false, 0, 0, true },
        { "type:app", "a.exe", false, 0, 0, true },
        { "type:code", "a.rs", false, 0, 0, true },
        { "type:audio", "a.flac", false, 0, 0, true },
        { "type:movie", "a.mkv", false, 0, 0, true },
        { "content:x", "dir", true, 0, 0, false },
        { "content:", "dir", true, 0, 0, true },
        { "content:x", "a.txt", false, 0, 0, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " / " + std::string(c.name));
        ParsedQuery const query = parse_query(c.query, now, 0);
        EXPECT_EQ(passes_query_filters(query, c.name, c.is_folder, c.size, c.modified), c.passes);
    }
}

} // namespace
} // namespace vumo::core
