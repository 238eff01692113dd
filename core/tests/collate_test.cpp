#include "core/model/collate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace vumo::core {
namespace {

std::atomic<int> g_keys_made { 0 };

// A stand-in for Windows: the key is "K" and the text, counted.
std::optional<SharedString> counting_keys(std::string_view text)
{
    g_keys_made.fetch_add(1);
    return SharedString("K" + std::string(text));
}

std::optional<SharedString> no_keys(std::string_view) { return std::nullopt; }

TEST(Collation, WindowsKeysIgnoreCaseAndOrderDigitRunsByValue)
{
    auto const file2 = locale_sort_key("file2");
    auto const file10 = locale_sort_key("file10");
    auto const upper = locale_sort_key("FILE2");
    ASSERT_TRUE(file2 && file10 && upper);
    EXPECT_LT(file2->view(), file10->view());
    EXPECT_EQ(upper->view(), file2->view());
    EXPECT_EQ(locale_sort_key(""), SharedString());
    // A lone surrogate, as a name read losslessly may hold, still gets a key.
    EXPECT_TRUE(locale_sort_key("a\xED\xA0\x80"
                                "b"));
    EXPECT_TRUE(locale_collation_on());
}

TEST(Collation, FallbackKeySortsAfterWindowsKeysByFoldedText)
{
    EXPECT_EQ(fallback_collation_key("\xC3\x84pfel.TXT").view(), "\xFF\xFF\xC3\xA4pfel.txt");
    ScopedCollationForTesting const no_windows(true, no_keys);
    EXPECT_EQ(locale_collation_key("B").view(),
        "\xFF\xFF"
        "b");
}

TEST(Collation, EntryKeyComesFromTheDisplayNameAndIsMadeOnce)
{
    ScopedCollationForTesting const fake(true, counting_keys);
    g_keys_made = 0;
    Entry const plain = new_entry("Downloads", EntryKind::folder(), 0, std::nullopt, 0);
    Entry const shown = entry_with_display_name(plain, SharedString("Téléchargements"));
    EXPECT_EQ(ensure_collation_key(shown), "KTéléchargements");
    EXPECT_EQ(ensure_collation_key(plain), "KDownloads");
    EXPECT_EQ(ensure_collation_key(plain), "KDownloads");
    EXPECT_EQ(g_keys_made.load(), 2);
}

TEST(Collation, PlanSplitsLargeListingsAmongAtMostEightWorkers)
{
    struct {
        size_t entries;
        size_t processors;
        size_t workers;
        size_t chunk;
    } const cases[] = {
        { 4095, 4, 0, 0 },
        { 4096, 4, 4, 1024 },
        { 10000, 16, 8, 1250 },
        { 10001, 8, 8, 1251 },
        { 100000, 1, 0, 0 },
        { 100000, 0, 0, 0 },
        { 4097, 2, 2, 2049 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entries << " entries, " << c.processors << " processors");
        auto const plan = plan_collation(c.entries, c.processors);
        EXPECT_EQ(plan.workers, c.workers);
        EXPECT_EQ(plan.chunk, c.chunk);
    }
}

std::vector<Entry> numbered_entries(size_t count)
{
    std::vector<Entry> entries;
    entries.reserve(count);
    for (size_t i = 0; i < count; ++i)
        entries.push_back(new_entry("item " + std::to_string(i), EntryKind::file(), 0, std::nullopt, 0));
    return entries;
}

TEST(Collation, CollateNamesFillsEveryKeyExactlyOnce)
{
    for (size_t count : { size_t(10), size_t(4096), size_t(10001) }) {
        SCOPED_TRACE(count);
        auto const entries = numbered_entries(count);
        ScopedCollationForTesting const fake(true, counting_keys);
        g_keys_made = 0;
        collate_names(entries);
        EXPECT_EQ(g_keys_made.load(), static_cast<int>(count));
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(entries[i].collation_key.view(), "K" + entries[i].name.to_string());
    }
}

TEST(Collation, CollateNamesDoesNothingWhileTheSwitchIsOff)
{
    auto const entries = numbered_entries(5000);
    ScopedCollationForTesting const off(false, counting_keys);
    g_keys_made = 0;
    collate_names(entries);
    EXPECT_EQ(g_keys_made.load(), 0);
    EXPECT_FALSE(entries[0].collation_key.has_value());
}

} // namespace
} // namespace vumo::core
