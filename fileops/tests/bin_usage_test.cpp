// The bin usage table's total and the cache file that keeps a bin folder's entries between runs:
// what is written reads back, and a file that is damaged, cut short or written for another folder
// is refused as a whole.

#include "fileops/bin_usage.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace vumo::fileops {
namespace {

BinUsageEntry entry(uint64_t version, uint64_t item_size)
{
    return { 1'700'000'000'000'000'000, 600, version, item_size, 0x01DA'0000'0000'0000, 3 };
}

TEST(BinUsage, TotalCountsVersionsOneAndTwoAndNeverWraps)
{
    uint64_t constexpr most = std::numeric_limits<uint64_t>::max();
    struct Step {
        char const* name;
        BinUsageEntry entry;
        uint64_t total;
    };
    struct {
        char const* what;
        uint64_t start;
        std::vector<Step> steps;
    } const cases[] = {
        { "replacing 100 by 40 lowers by 60", 0, { { "$Ia", entry(1, 100), 100 }, { "$Ia", entry(2, 40), 40 } } },
        { "version 3 stays out of the total", 0,
            { { "$Ia", entry(2, 70), 70 }, { "$Ia", entry(3, 500), 0 }, { "$Ib", entry(0, 9), 0 } } },
        { "subtraction stops at 0", 50, { { "$Ix", entry(2, 80), 130 }, { "$Iy", entry(1, 1), 131 } } },
        { "addition stops at the maximum", most - 10,
            { { "$Ia", entry(1, 100), most }, { "$Ib", entry(2, 5), most } } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        BinUsageTable table;
        table.total = c.start;
        for (auto const& step : c.steps)
            EXPECT_EQ(insert_bin_usage_entry(table, step.name, step.entry), step.total);
    }

    // A total below an entry's size (loaded before the counts were right) stops at 0 on removal.
    BinUsageTable table;
    insert_bin_usage_entry(table, "$Ibig", entry(1, 80));
    table.total = 50;
    remove_bin_usage_entry(table, "$Ibig");
    EXPECT_EQ(table.total, 0u);
    EXPECT_TRUE(table.entries.empty());
    remove_bin_usage_entry(table, "$Inone");
    EXPECT_EQ(table.total, 0u);
}

TEST(BinUsage, EntriesFromRecordHeadsAndTimes)
{
    std::vector<uint8_t> head(24);
    head[0] = 2;
    head[8] = 0x10;
    head[9] = 0x10;
    head[16] = 7;
    auto const read = bin_usage_entry_of(head, 5, 600, 9);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, (BinUsageEntry { 5, 600, 2, 0x1010, 7, 9 }));
    EXPECT_FALSE(bin_usage_entry_of(std::span(head).first(23), 5, 600, 9));

    constexpr int64_t epoch = 116'444'736'000'000'000;
    EXPECT_EQ(record_time_ns(epoch), 0u);
    EXPECT_EQ(record_time_ns(epoch + 15), 1500u);
    EXPECT_EQ(record_time_ns(epoch - 1), unknown_record_time); // before 1970
    EXPECT_EQ(record_time_ns(std::nullopt), unknown_record_time);
    EXPECT_EQ(record_time_ns(std::numeric_limits<int64_t>::max()), unknown_record_time); // too many ns
    // An unknown time never matches, not even itself: such a record is read again each time.
    BinUsageEntry const unknown { unknown_record_time, 600, 2, 1, 1, 0 };
    EXPECT_FALSE(unknown.same_file(unknown_record_time, 600));
    EXPECT_TRUE(read->same_file(5, 600));
    EXPECT_FALSE(read->same_file(5, 601));
}

TEST(BinUsage, CacheFileNamesAndPaths)
{
    EXPECT_EQ(bin_usage_cache_name("C:\\$Recycle.Bin\\S-1-5-21-1"), "C.bin");
    EXPECT_EQ(bin_usage_cache_name("d:\\$Recycle.Bin\\S-1"), "D.bin");
    EXPECT_EQ(bin_usage_cache_name("\\\\?\\Volume{g}\\$Recycle.Bin\\S-1"), std::nullopt);
    EXPECT_EQ(bin_usage_cache_name("1:\\x"), std::nullopt);
    EXPECT_EQ(bin_usage_cache_name("C"), std::nullopt);

    EXPECT_TRUE(same_bin_path("C:\\a\\b", "C:\\a\\\\b\\"));
    EXPECT_TRUE(same_bin_path("C:/a/b", "C:\\a\\b"));
    EXPECT_FALSE(same_bin_path("C:\\a\\b", "C:\\a\\bc"));
    EXPECT_FALSE(same_bin_path("C:\\a", "C:\\a\\b"));
    EXPECT_FALSE(same_bin_path("C:\\a", "D:\\a"));
}

std::vector<uint8_t> bytes_of(std::string const& text) { return { text.begin(), text.end() }; }

TEST(BinUsage, CacheFileRoundTripAndRefusals)
{
    std::string const folder = "C:\\$Recycle.Bin\\S-1-5-21-1";
    BinUsageTable table;
    insert_bin_usage_entry(table, "$IAB12CD.txt", entry(2, 4096));
    insert_bin_usage_entry(table, "$I\xC3\xA9t\xC3\xA9", entry(1, 10));
    insert_bin_usage_entry(table, "$IV3", entry(3, 99));
    std::string const file = bin_usage_cache_bytes(folder, table);
    ASSERT_TRUE(file.starts_with("VUMOBIN1"));

    auto const read = read_bin_usage_cache(bytes_of(file), folder);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 3u);
    for (auto const& [name, read_entry] : *read) {
        auto expected = table.entries.at(name);
        expected.generation = 0; // not kept in the file
        EXPECT_EQ(read_entry, expected) << name;
    }
    EXPECT_TRUE(read_bin_usage_cache(bytes_of(file), "C:\\$Recycle.Bin\\\\S-1-5-21-1\\")); // the same place
    EXPECT_FALSE(read_bin_usage_cache(bytes_of(file), "D:\\$Recycle.Bin\\S-1-5-21-1")); // another folder

    // Cut anywhere: whole entries read, a cut inside the header or an entry refuses the file.
    size_t const header = 10 + folder.size();
    std::set<size_t> boundaries { header };
    for (size_t at = header; at < file.size();) {
        size_t const name_length = static_cast<uint8_t>(file[at]) | (static_cast<uint8_t>(file[at + 1]) << 8);
        at += 2 + name_length + 40;
        boundaries.insert(at);
    }
    for (size_t cut = 0; cut < file.size(); ++cut) {
        auto const shorter = read_bin_usage_cache(bytes_of(file.substr(0, cut)), folder);
        EXPECT_EQ(shorter.has_value(), boundaries.contains(cut)) << "cut at " << cut;
    }

    std::string bad_magic = file;
    bad_magic[7] = '2';
    EXPECT_FALSE(read_bin_usage_cache(bytes_of(bad_magic), folder));
    std::string bad_name = file;
    bad_name[header + 2] = '\xFF'; // the first name is no longer UTF-8
    EXPECT_FALSE(read_bin_usage_cache(bytes_of(bad_name), folder));
    std::string long_name = file;
    long_name[header + 1] = '\x7F'; // a name longer than what is left
    EXPECT_FALSE(read_bin_usage_cache(bytes_of(long_name), folder));
    // A table with nothing in it is a file with only its header, which reads as no entries.
    auto const empty = read_bin_usage_cache(bytes_of(bin_usage_cache_bytes(folder, {})), folder);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    // A folder path that is not UTF-8 cannot be stored.
    EXPECT_EQ(bin_usage_cache_bytes("C:\\\xFF", table), "");
}

} // namespace
} // namespace vumo::fileops
