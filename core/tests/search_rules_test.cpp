#include "core/index/search_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace vumo::core::index {
namespace {

constexpr CharMask bit(char c) { return CharMask { 1 } << (c - 'a'); }

// A record as the arena gives it back; readings are stored with a one-byte length prefix.
struct Record {
    std::string name;
    std::vector<std::string> readings;
    std::string stored;

    NameView view()
    {
        stored.clear();
        std::string joined;
        for (std::string const& reading : readings) {
            stored += static_cast<char>(reading.size());
            stored += reading;
            joined += reading;
        }
        return { name, char_mask(name), stored, readings.empty() ? 0 : char_mask(joined),
            static_cast<uint8_t>(readings.size()), 0 };
    }
};

TEST(SearchRules, QueryMasks)
{
    struct {
        std::string_view name_part;
        QueryMask mask;
    } const cases[] = {
        { "", { 0, QueryMask::Bits } },
        { "Ab", { bit('a') | bit('b'), QueryMask::Bits } },
        { "^'x$ !yz 9.", { bit('x') | CharMask { 1 } << 26 | CharMask { 1 } << 28, QueryMask::Bits } },
        { "_-", { CharMask { 1 } << 29 | CharMask { 1 } << 30, QueryMask::Bits } },
        { "caf\xC3\xA9", { bit('c') | bit('a') | bit('f'), QueryMask::Bits } }, // é has case
        { "a\xE4\xB8\xAD", { bit('a'), QueryMask::Uncased } }, // 中 has none
        { "!\xE4\xB8\xAD b", { bit('b'), QueryMask::Bits } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name_part);
        EXPECT_EQ(query_char_mask(c.name_part), c.mask);
    }
}

TEST(SearchRules, NameRecordsMatchByNameOrByReading)
{
    Matcher matcher;
    Pattern const zhongguo = parse_pattern("zhongguo");
    uint32_t const direct = *matcher.score(zhongguo, "zhongguo", nullptr);
    struct {
        std::string_view query;
        Record record;
        bool passes_mask;
        ScoredMatch match; // score 1 stands for "any score"
    } cases[] = {
        { "rpt", { "report.txt", {} }, true, { true, 1 } },
        { "rpz", { "report.txt", {} }, false, {} },
        { "zhongguo", { "\xE4\xB8\xAD\xE5\x9B\xBD", { "zhongguo", "zg" } }, true, { true, direct - direct / 4 } },
        { "zhongguo", { "zhongguo", {} }, true, { true, direct } },
        { "\xE4\xB8\xAD", { "\xE4\xB8\xAD\xE5\x9B\xBD", { "zhongguo", "zg" } }, true, { true, 1 } },
        { "\xE4\xB8\xAD", { "abc", {} }, false, {} },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.query);
        QueryMask const mask = query_char_mask(c.query);
        NameView const view = c.record.view();
        EXPECT_EQ(passes_mask_test(mask, view), c.passes_mask);
        ScoredMatch const match = match_name_record(mask, parse_pattern(c.query), view, matcher);
        EXPECT_EQ(match.matched, c.match.matched);
        if (c.match.score != 1) {
            EXPECT_EQ(match.score, c.match.score);
        }
    }
    // Readings of 127 bytes or more have a three-byte length; a malformed length ends the list.
    std::string const long_reading = std::string(150, 'x') + "beijing";
    std::string const long_length
        = { '\x7F', static_cast<char>(long_reading.size() & 0x7F), static_cast<char>(long_reading.size() >> 7) };
    struct {
        std::string_view query;
        std::string stored;
        uint8_t count;
        bool matched;
    } const stored_cases[] = {
        { "beijing", std::string("\x02zg") + long_length + long_reading, 2, true },
        { "zg", std::string("\x02zg") + long_length + long_reading, 1, true },
        { "beijing", std::string("\x02zg") + long_length + long_reading, 1, false },
        { "beijing", std::string("\x02zg\x7F\x80\x01") + long_reading, 2, false },
        { "beijing", std::string("\x02zg") + long_length + long_reading.substr(1), 2, false },
    };
    for (auto const& c : stored_cases) {
        SCOPED_TRACE(testing::Message() << c.query << " " << int(c.count) << " " << c.stored.size());
        NameView const view { "\xE5\x8C\x97", char_mask("\xE5\x8C\x97"), c.stored, char_mask(c.stored), c.count, 0 };
        EXPECT_EQ(
            match_name_record(query_char_mask(c.query), parse_pattern(c.query), view, matcher).matched, c.matched);
    }

    // Without a name part every record passes the mask.
    Record plain { "x", {} };
    EXPECT_TRUE(passes_mask_test({ 0, QueryMask::NoName }, plain.view()));
}

TEST(SearchRules, TheHeapKeepsTheBestCandidatesInRankOrder)
{
    // Same score: the shorter name first; same length too: the lower entry index first.
    std::vector<RankedEntry> const offered {
        RankedEntry::of(5, 7, 10),
        RankedEntry::of(9, 1, 10),
        RankedEntry::of(5, 3, 10),
        RankedEntry::of(1, 0, 1),
        RankedEntry::of(5, 8, 4),
        RankedEntry::of(5, 2, 10),
    };
    CandidateHeap heap(4);
    for (RankedEntry const& entry : offered)
        heap.offer(entry);
    std::vector<uint32_t> indexes;
    for (RankedEntry const& entry : heap.take_sorted())
        indexes.push_back(entry.entry_index());
    EXPECT_EQ(indexes, (std::vector<uint32_t> { 1, 8, 2, 3 }));
    EXPECT_EQ(heap.size(), 0u);

    CandidateHeap none(0);
    none.offer(RankedEntry::of(1, 1, 1));
    EXPECT_TRUE(none.take_sorted().empty());
}

TEST(SearchRules, NameMapLookup)
{
    NameMap map;
    map.matched_units.assign(NameMap::word_count(600), 0);
    ASSERT_EQ(map.matched_units.size(), 3u);
    // Records at offsets 0, 8 and 260 matched (bits 0 and 2 of word 0, bit 1 of word 1).
    map.matched_units[0] = 0b101;
    map.matched_units[1] = 0b10;
    map.results = { make_name_result(10, 3, false), make_name_result(20, 70000, true), make_name_result(30, 5, false) };
    map.compute_ranks();
    struct {
        uint64_t offset;
        std::optional<NameResult> result;
    } const cases[] = {
        { 0, make_name_result(10, 3, false) },
        { 8, make_name_result(20, 70000, true) },
        { 260, make_name_result(30, 5, false) },
        { 4, std::nullopt },
        { 512, std::nullopt },
        { 100000, std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(map.lookup(c.offset), c.result);
    }
    EXPECT_EQ(*map.lookup(8) >> 32 & 0xFFFF, 70000u & 0xFFFF);
    EXPECT_EQ(*map.lookup(8) >> 48, 1u);

    // A bit without its result answers nothing rather than reading past the list.
    map.matched_units[2] = 1;
    map.compute_ranks();
    EXPECT_EQ(map.lookup(512), std::nullopt);
}

} // namespace
} // namespace vumo::core::index
