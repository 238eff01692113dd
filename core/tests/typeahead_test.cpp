#include "core/model/typeahead.h"

#include <gtest/gtest.h>

namespace vumo::core {
namespace {

std::vector<Entry> entries(std::initializer_list<char const*> names)
{
    std::vector<Entry> out;
    for (auto name : names)
        out.push_back(new_entry(name, EntryKind::file(), 0, {}, 0));
    return out;
}

TEST(Typeahead, FindsTheFirstNameFromTheStartWrappingRound)
{
    auto const abc = entries({ "a", "b", "c" });
    auto const docs = entries({ "Apple.txt", "banana", "Apricot", "\xC3\x84pfel" });
    struct {
        char const* name;
        std::vector<Entry> const& list;
        char const* query;
        size_t start;
        std::optional<size_t> found;
    } const cases[] = {
        { "wraps from c to b", abc, "b", 2, 1 },
        { "start taken modulo", abc, "a", 7, 0 },
        { "longer than every name", abc, "bb", 0, std::nullopt },
        { "case-blind through the folded name", docs, "ap", 1, 2 },
        { "full lower-casing", docs, "\xC3\xA4", 0, 3 },
        { "empty query matches the start", docs, "", 2, 2 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(typeahead_find(c.list, c.query, c.start), c.found);
    }
    EXPECT_EQ(typeahead_find({}, "a", 0), std::nullopt);

    // A display name is matched in place of the file name.
    std::vector<Entry> shown = entries({ "desktop.ini", "S-1-5" });
    shown[1] = entry_with_display_name(shown[1], SharedString("Recycle Bin"));
    EXPECT_EQ(typeahead_find(shown, "rec", 0), 1u);
    EXPECT_EQ(typeahead_find(shown, "s-1", 0), std::nullopt);
}

TEST(Typeahead, ChineseNamesAreFoundByTheirReadings)
{
    // 中国.txt, 行业报告, report.txt
    auto const list
        = entries({ "\xE4\xB8\xAD\xE5\x9B\xBD.txt", "\xE8\xA1\x8C\xE4\xB8\x9A\xE6\x8A\xA5\xE5\x91\x8A", "report.txt" });
    ReadingCache cache;
    EXPECT_EQ(typeahead_match(cache, list, "zhongg", 0), 0u);
    EXPECT_EQ(typeahead_match(cache, list, "zg", 1), 0u);
    EXPECT_EQ(typeahead_match(cache, list, "hang", 0), 1u); // the second reading of 行
    EXPECT_EQ(typeahead_match(cache, list, "re", 0), std::nullopt); // only names with Chinese characters
    EXPECT_EQ(typeahead_match(cache, list, "zh\xC3\xB3", 0), std::nullopt); // an accented query never matches
    EXPECT_EQ(cache.size(), 2u);

    // Readings are kept per name until the cache is emptied.
    cache.begin()->second = { "cached" };
    EXPECT_TRUE(typeahead_match(cache, list, "cached", 0));
    clear_reading_cache(cache);
    EXPECT_TRUE(cache.empty());
    EXPECT_FALSE(typeahead_match(cache, list, "cached", 0));
    EXPECT_EQ(typeahead_match(cache, {}, "a", 0), std::nullopt);
}

} // namespace
} // namespace vumo::core
