#include "fileops/bin_usage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace vumo::fileops {
namespace {

TEST(BinUsage, TotalCountsOnlyKindsOneAndTwoAndNeverWraps)
{
    uint64_t constexpr most = std::numeric_limits<uint64_t>::max();
    struct Step {
        char const* path;
        BinUsageEntry entry;
        uint64_t total;
    };
    struct {
        char const* name;
        uint64_t start;
        std::vector<Step> steps;
    } const cases[] = {
        { "replacing 100 by 40 lowers by 60", 0, { { "a", { 1, 100 }, 100 }, { "a", { 1, 40 }, 40 } } },
        { "kind 0 does not count", 0, { { "a", { 2, 70 }, 70 }, { "a", { 0, 500 }, 0 }, { "b", { 3, 9 }, 0 } } },
        { "subtraction stops at 0", 50, { { "x", { 0, 80 }, 50 }, { "x", { 2, 80 }, 130 }, { "y", { 1, 1 }, 131 } } },
        { "addition stops at the maximum", most - 10, { { "a", { 1, 100 }, most }, { "b", { 2, 5 }, most } } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        BinUsageTable table;
        table.total = c.start;
        for (auto const& step : c.steps)
            EXPECT_EQ(insert_bin_usage_entry(table, step.path, step.entry), step.total);
    }

    // A stored total below an old entry's size (the table was filled before a restart) gives 0.
    BinUsageTable table;
    insert_bin_usage_entry(table, "big", { 1, 80 });
    table.total = 50;
    EXPECT_EQ(insert_bin_usage_entry(table, "big", { 0, 80 }), 0u);
    EXPECT_EQ(table.entries.size(), 1u);
}

TEST(BinUsage, RecordedEntriesAreTheFastRecyclesOwn)
{
    BinUsageRecords records;
    EXPECT_TRUE(recorded_bin_entries(records, "C:\\$Recycle.Bin\\S-1").empty());
    auto record = records.record("C:\\$Recycle.Bin\\S-1");
    record->entries["$RAB.txt"] = { 2, 10, 20 };
    record->entries["$RCD.txt"] = { 1, 30, 40 };
    record->entries["$REF.txt"] = { 2, 50, 60 };
    auto entries = recorded_bin_entries(records, "C:\\$Recycle.Bin\\S-1");
    std::sort(entries.begin(), entries.end(), [](auto const& a, auto const& b) { return a.file_name < b.file_name; });
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].file_name, "$RAB.txt");
    EXPECT_EQ(entries[0].second, 20u);
    EXPECT_EQ(entries[1].file_name, "$REF.txt");
    EXPECT_EQ(entries[1].first, 50u);
    EXPECT_TRUE(recorded_bin_entries(records, "D:\\$Recycle.Bin\\S-1").empty());
}

} // namespace
} // namespace vumo::fileops
