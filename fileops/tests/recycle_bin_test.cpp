#include "fileops/recycle_bin.h"

#include "fileops/recycle_record.h"
#include "fileops/tests/tree_support.h"
#include "platform/testing/log_capture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace vumo::fileops {
namespace {

using test::ScratchFolder;

constexpr uint64_t a_time = 0x01DA'0000'0000'0000;
constexpr char const* sid = "S-1-5-21-1-2-3-1001";

// A pair as a recycle leaves it: the record and the item (a file, or a folder with a file).
void put_pair(std::string const& folder, std::string const& suffix, std::string const& former, bool folder_item = false)
{
    test::write_file(folder + "\\$I" + suffix, write_recycle_record({ 7, a_time, former }));
    if (folder_item)
        test::write_file(folder + "\\$R" + suffix + "\\inside.txt", "x");
    else
        test::write_file(folder + "\\$R" + suffix, "data");
}

struct Listing {
    std::vector<std::vector<RecycledItem>> batches;
    size_t items() const
    {
        size_t n = 0;
        for (auto const& b : batches)
            n += b.size();
        return n;
    }
};

Listing list(std::vector<std::string> const& roots, size_t stop_after = 0)
{
    Listing listing;
    list_recycle_bins(roots, sid, [&](std::vector<RecycledItem> batch) {
        listing.batches.push_back(std::move(batch));
        return stop_after == 0 || listing.batches.size() < stop_after;
    });
    return listing;
}

TEST(RecycleBin, PairsOfABinFolder)
{
    size_t records = 0;
    auto const pairs = pair_bin_entries(
        {
            { "$IAB12CD.txt", false, false },
            { "$RAB12CD.txt", false, false },
            { "$IX", false, false }, // no item
            { "$RY", false, false }, // no record
            { "$IZZ", false, false },
            { "$Rzz", false, false }, // suffixes compare exactly
            { "$IF", false, false },
            { "$RF", true, false },
            { "$IL", false, false },
            { "$RL", true, true }, // a junction is not a folder
            { "$ID", true, false }, // a folder is no record
            { "$I", false, false },
            { "$R", false, false }, // empty suffixes pair too
            { "desktop.ini", false, false },
            { "$", false, false },
            { "$I\xFF", false, false }, // not valid Unicode
            { "$R\xFF", false, false },
        },
        records);
    EXPECT_EQ(records, 6u);
    ASSERT_EQ(pairs.size(), 4u);
    EXPECT_EQ(pairs[0].suffix, "AB12CD.txt");
    EXPECT_FALSE(pairs[0].is_folder);
    EXPECT_EQ(pairs[1].suffix, "F");
    EXPECT_TRUE(pairs[1].is_folder);
    EXPECT_EQ(pairs[2].suffix, "L");
    EXPECT_FALSE(pairs[2].is_folder);
    EXPECT_EQ(pairs[3].suffix, "");
}

TEST(RecycleBin, ItemsComeInBatchesOfOneVolume)
{
    ScratchFolder c(test::temp_folder());
    ScratchFolder d(test::temp_folder());
    std::string const c_bin = c.join("$Recycle.Bin\\") + sid;
    for (int i = 0; i < 130; ++i)
        put_pair(c_bin, fmt::format("{:06}.txt", i), fmt::format("C:\\Users\\me\\file{}.txt", i), i == 5);
    // Without a user's folder the bin folder itself is read.
    for (int i = 0; i < 5; ++i)
        put_pair(d.join("$Recycle.Bin"), fmt::format("{}", i), "D:\\work\\old.txt");

    auto const listing = list({ c.path() + "\\", d.path() + "\\" });
    ASSERT_EQ(listing.batches.size(), 4u);
    EXPECT_EQ(listing.batches[0].size(), 64u);
    EXPECT_EQ(listing.batches[1].size(), 64u);
    EXPECT_EQ(listing.batches[2].size(), 2u);
    EXPECT_EQ(listing.batches[3].size(), 5u);
    RecycledItem const* folder = nullptr;
    for (auto const& batch : listing.batches)
        for (auto const& item : batch)
            if (item.name == "file5.txt")
                folder = &item;
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, (RecycledItem { c_bin + "\\$R000005.txt", "file5.txt", "C:\\Users\\me", 7, a_time, true }));
    EXPECT_EQ(listing.batches[3][0].deleted_from, "D:\\work");
    EXPECT_FALSE(listing.batches[3][0].is_folder);

    // The handler stops the listing after any batch.
    EXPECT_EQ(list({ c.path() + "\\", d.path() + "\\" }, 1).batches.size(), 1u);
    // A volume without a bin gives nothing.
    ScratchFolder empty(test::temp_folder());
    EXPECT_TRUE(list({ empty.path() + "\\" }).batches.empty());
}

TEST(RecycleBin, UnreadableRecordsAreLeftOutAndCounted)
{
    ScratchFolder c(test::temp_folder());
    std::string const bin = c.join("$Recycle.Bin\\") + sid;
    put_pair(bin, "1.txt", "C:\\kept.txt");
    test::write_file(bin + "\\$I2.txt", std::string(23, '\0'));
    test::write_file(bin + "\\$R2.txt", "data");
    auto three = write_recycle_record({ 1, a_time, "C:\\x.txt" });
    three[0] = 3;
    test::write_file(bin + "\\$I3.txt", three);
    test::write_file(bin + "\\$R3.txt", "data");
    put_pair(bin, "4.txt", "C:\\");
    test::write_file(bin + "\\$I5.txt", write_recycle_record({ 1, a_time, "C:\\alone.txt" })); // no item

    vumo::test::LogCapture log;
    auto const listing = list({ c.path() + "\\" });
    ASSERT_EQ(listing.items(), 1u);
    EXPECT_EQ(listing.batches[0][0].name, "kept.txt");
    // Nothing in the bin was touched.
    EXPECT_TRUE(test::exists(bin + "\\$I2.txt") && test::exists(bin + "\\$R2.txt") && test::exists(bin + "\\$I5.txt"));
    auto const warnings = log.starting_with("recycle bin:");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, "recycle bin: 3 of 5 records unreadable");
}

TEST(RecycleBin, TheProcessUserHasASid)
{
    auto const user = process_user_sid();
    ASSERT_TRUE(user);
    EXPECT_TRUE(user->starts_with("S-1-")) << *user;
    // The temporary folder's drive is a fixed one.
    auto const roots = fixed_volume_roots();
    EXPECT_NE(std::find(roots.begin(), roots.end(), test::temp_folder().substr(0, 3)), roots.end());
}

} // namespace
} // namespace vumo::fileops
