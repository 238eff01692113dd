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

// Where the user's SID is unknown the shell's Recycle Bin folder is listed instead; Wine's cannot
// be enumerated, so the entries come from a fake.
TEST(RecycleBin, ItemsTheShellGives)
{
    std::string const bin = "C:\\$Recycle.Bin\\S-1-5-21-1\\";
    ShellBinEntry const base { bin + "$RABCDEF.PDF", "report", "C:\\docs", a_time, 100, false };
    auto with = [&](auto change) {
        ShellBinEntry entry = base;
        change(entry);
        return entry;
    };
    struct {
        char const* what;
        ShellBinEntry entry;
        std::optional<std::string> name; // none: left out
    } const cases[] = {
        { "an extension the shell hides", base, "report.PDF" },
        { "an extension the shell shows", with([](ShellBinEntry& e) { e.display_name = "report.pdf"; }), "report.pdf" },
        { "a folder keeps its name", with([](ShellBinEntry& e) { e.is_folder = true; }), "report" },
        { "a name without a dot on a path with one", with([&](ShellBinEntry& e) { e.parsing_path = bin + "$RABCDEF"; }),
            "report" },
        { "a display name with folders", with([](ShellBinEntry& e) { e.display_name = "C:\\docs\\report.PDF"; }),
            "report.PDF" },
        { "not a recycled entry", with([](ShellBinEntry& e) { e.parsing_path = "C:\\docs\\report.PDF"; }), std::nullopt },
        { "no path", with([](ShellBinEntry& e) { e.parsing_path.reset(); }), std::nullopt },
        { "no display name", with([](ShellBinEntry& e) { e.display_name.reset(); }), std::nullopt },
        { "no former folder", with([](ShellBinEntry& e) { e.deleted_from.reset(); }), std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto const item = recycled_item_of_shell_entry(c.entry);
        EXPECT_EQ(item ? std::optional(item->name) : std::nullopt, c.name);
    }
    auto const item = recycled_item_of_shell_entry(
        with([](ShellBinEntry& e) { e.deleted = 5; e.size.reset(); }));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->deleted, std::nullopt); // before 1970
    EXPECT_EQ(item->size, 0u);
    EXPECT_EQ(item->deleted_from, "C:\\docs");
    EXPECT_EQ(item->path, bin + "$RABCDEF.PDF");
}

TEST(RecycleBin, TheShellsListingInBatches)
{
    auto entries = [](size_t count) {
        auto given = std::make_shared<size_t>(0);
        return ShellBinEntries([given, count]() -> std::optional<ShellBinEntry> {
            if (*given == count)
                return std::nullopt;
            ++*given;
            return ShellBinEntry { fmt::format("C:\\$Recycle.Bin\\S-1-5-21-1\\$R{:06}", *given), "n",
                "C:\\d", a_time, 1, false };
        });
    };
    std::vector<size_t> sizes;
    auto const handler = [&](std::vector<RecycledItem> batch) {
        sizes.push_back(batch.size());
        return true;
    };
    list_shell_bin_entries(entries(130), handler);
    EXPECT_EQ(sizes, (std::vector<size_t> { 64, 64, 2 }));
    sizes.clear();
    list_shell_bin_entries(entries(130), [&](std::vector<RecycledItem> batch) {
        sizes.push_back(batch.size());
        return false;
    });
    EXPECT_EQ(sizes, std::vector<size_t> { 64 });

    // Without a SID: said once, then the shell's entries.
    vumo::test::LogCapture log;
    sizes.clear();
    auto const listed = list_recycle_bin(handler, std::nullopt, [&] { return Result<ShellBinEntries, PlatformError>(entries(3)); });
    EXPECT_TRUE(listed);
    EXPECT_EQ(sizes, std::vector<size_t> { 3 });
    EXPECT_EQ(log.starting_with("recycle bin: the user's SID is unknown").size(), 1u);
    auto const unreachable = PlatformError::missing("Recycle Bin");
    auto const failed = list_recycle_bin(handler, std::nullopt, [&] { return Result<ShellBinEntries, PlatformError>(unreachable); });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), unreachable);

    // The system's: the user's SID is known here, so the volumes are read.
    EXPECT_TRUE(list_recycle_bin([](std::vector<RecycledItem>) { return true; }));
}

} // namespace
} // namespace vumo::fileops
