#include "core/index_query/term_editing.h"

#include <gtest/gtest.h>

#include <string>

namespace vumo::core {
namespace {

// Wednesday 2024-05-15 12:00:00 UTC.
constexpr int64_t now = 1715774400;

TEST(QueryTerms, TermsAreClassifiedAndPickedByKind)
{
    struct {
        std::string_view token;
        std::optional<TermKind> kind;
    } const cases[] = {
        { "photos", std::nullopt },
        { "size:x", std::nullopt },
        { "ext:jpg", TermKind::OtherFilter },
        { "*.jpg", TermKind::OtherFilter },
        { "type:image", TermKind::OtherFilter },
        { "file:", TermKind::OtherFilter },
        { "folder:", TermKind::OtherFilter },
        { "size:>1mb", TermKind::SizeFilter },
        { "dm:today", TermKind::DateFilter },
        { "content:x", TermKind::ContentFilter },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(classify_query_term(c.token), c.kind);
    }
    EXPECT_EQ(query_terms_of_kind("photos ext:jpg dm:today dm:2024", TermKind::DateFilter),
        (std::vector<std::string_view> { "dm:today", "dm:2024" }));
    EXPECT_TRUE(query_terms_of_kind("photos ext:jpg", TermKind::SizeFilter).empty());
}

TEST(QueryTerms, ControlsShowPresetsOrTheTermsAsWritten)
{
    struct {
        std::string_view query;
        FilterChoice date;
        FilterChoice size;
        FilterChoice type;
    } const cases[] = {
        { "photos", NoFilter {}, NoFilter {}, NoFilter {} },
        { "dm:TODAY size:>1024kb type:image", PresetFilter { 0 }, PresetFilter { 0 }, PresetFilter { 2 } },
        { "datemodified:thisweek size:>100m folder:", PresetFilter { 1 }, PresetFilter { 1 }, PresetFilter { 0 } },
        { "dm:2024-05 size:>1gb type:folders", PresetFilter { 2 }, PresetFilter { 2 }, PresetFilter { 0 } },
        { "dm:2024 size:0 *.jpg", PresetFilter { 3 }, PresetFilter { 3 }, CustomFilter { "*.jpg" } },
        { "dm:2023 size:gigantic type:image,video", CustomFilter { "dm:2023" }, CustomFilter { "size:gigantic" },
            CustomFilter { "type:image,video" } },
        { "dm:today x dm:2024 file:", CustomFilter { "dm:today dm:2024" }, NoFilter {}, CustomFilter { "file:" } },
        { "type:image folder:", NoFilter {}, NoFilter {}, CustomFilter { "type:image folder:" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(date_filter_choice(c.query, now, 0), c.date);
        EXPECT_EQ(size_filter_choice(c.query), c.size);
        EXPECT_EQ(type_filter_choice(c.query), c.type);
    }
}

TEST(QueryTerms, ReplacingTheTermsOfOneKind)
{
    struct {
        std::string_view query;
        TermKind kind;
        std::optional<std::string_view> new_term;
        std::string result;
    } const cases[] = {
        { "a dm:today  b dm:2024", TermKind::DateFilter, "dm:thisweek", "a dm:thisweek b" },
        { "a dm:today b dm:2024", TermKind::DateFilter, std::nullopt, "a b" },
        { "a  b", TermKind::DateFilter, "dm:today", "a b dm:today" },
        { "", TermKind::SizeFilter, "size:empty", "size:empty" },
        { "ext:jpg \"x y\" size:1", TermKind::OtherFilter, "type:pic", "type:pic \"x y\" size:1" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(replace_query_terms_of_kind(c.query, c.kind, c.new_term), c.result);
    }
}

TEST(QueryTerms, FinishedTermsAreLiftedOutOfTypedText)
{
    struct {
        std::string_view query;
        bool while_typing;
        SplitTerms split;
    } const cases[] = {
        { "ext:jpg holiday size:>1mb", false, { { "ext:jpg", "size:>1mb" }, "holiday" } },
        { "ext:jpg holiday size:>1mb", true, { { "ext:jpg" }, "holiday size:>1mb" } },
        { "ext:jpg holiday size:>1mb ", true, { { "ext:jpg", "size:>1mb" }, "holiday " } },
        { "a content:x b", false, { {}, "a content:x b" } },
        { "  x  dm:today  y ", false, { { "dm:today" }, "x   y" } },
        { "", true, { {}, "" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.query) + (c.while_typing ? " (typing)" : ""));
        EXPECT_EQ(split_filter_terms(c.query, c.while_typing), c.split);
    }

    EXPECT_EQ(join_query_terms({ "ext:jpg" }, " holiday"), "ext:jpg holiday");
    EXPECT_EQ(join_query_terms({ "ext:jpg", "dm:today" }, "holiday"), "ext:jpg dm:today holiday");
    EXPECT_EQ(join_query_terms({}, "holiday"), "holiday");
    EXPECT_EQ(join_query_terms({ "ext:jpg" }, ""), "ext:jpg");
}

TEST(QueryTerms, FreeWordsMoveIntoAContentTermAndBack)
{
    std::string const as_content = build_search_filter("ext:pdf invoice  2024", true);
    EXPECT_EQ(as_content, "ext:pdf content:\"invoice 2024\"");
    EXPECT_EQ(build_search_filter(as_content, false), "ext:pdf invoice 2024");
    EXPECT_EQ(build_search_filter("ext:pdf", true), "ext:pdf content:\"\"");
    EXPECT_EQ(build_search_filter("content:\" \" size:1", false), "size:1");
}

TEST(QueryTerms, FuzzyWords)
{
    struct {
        std::string_view text;
        bool fuzzy;
    } const cases[] = {
        { "", false },
        { "ab", false },
        { "^abc", false },
        { "abc$", false },
        { "!abc", false },
        { "\\abc", false },
        { "  'abc def", false },
        { "abc", true },
        { "ab abc", true },
        { "\xC3\xA9", true },
        { "a b\xE3\x80\x80"
          "cd",
            false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(has_fuzzy_word(c.text), c.fuzzy);
    }
}

} // namespace
} // namespace vumo::core
