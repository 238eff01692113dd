// Deleting recycled items for good from a fixture bin: the list checked whole before anything
// goes, records removed only with their items, failures reported at the items' former places.

#include "fileops/recycle_purge.h"

#include "fileops/recycle_record.h"
#include "fileops/tests/file_holder.h"
#include "fileops/tests/tree_support.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace vumo::fileops {
namespace {

using test::ScratchFolder;

TEST(RecyclePurge, EntriesFitToPurge)
{
    struct {
        char const* path;
        bool fit;
    } const cases[] = {
        { "C:\\$Recycle.Bin\\S-1-5-21-1\\$RABC.txt", true },
        { "C:\\$RECYCLE.BIN\\$RABC", true },
        { "\\\\?\\C:\\$Recycle.Bin\\S-1-5-21-1\\$RABC", true },
        { "C:\\folder\\$RABC.txt", false },
        { "C:\\$Recycle.Bin\\S-1-5-21-1\\$R", false },
        { "C:\\$Recycle.Bin\\S-1-5-21-1\\$rABC", false },
        { "C:\\$Recycle.Bin\\S-1-5-21-1\\$IABC", false },
        { "C:\\$Recycle.Bin\\other\\$RABC", false },
        { "C:\\$Recycle.Bin\\S-1-5-21-1\\deeper\\$RABC", false },
        { "$RABC", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(is_purgeable_entry(c.path), c.fit) << c.path;
}

TEST(RecyclePurge, FailuresAtTheirOrigin)
{
    ItemFailure const inside { "C:\\$Recycle.Bin\\S-1\\$RABC\\sub\\f.txt", FailureReason::AccessDenied, "d", {} };
    auto const moved = failure_at_origin(inside, "\\\\?\\C:\\$Recycle.Bin\\S-1\\$RABC", "D:\\work\\tree");
    EXPECT_EQ(moved.path, "D:\\work\\tree\\sub\\f.txt");
    EXPECT_EQ(moved.reason, FailureReason::StillBusy);
    ItemFailure const itself { "C:\\$Recycle.Bin\\S-1\\$RABC", FailureReason::InUse, "d", {} };
    EXPECT_EQ(failure_at_origin(itself, "C:\\$Recycle.Bin\\S-1\\$RABC", "D:\\a.txt").path, "D:\\a.txt");
    ItemFailure const alike { "C:\\$Recycle.Bin\\S-1\\$RABCD", FailureReason::InUse, "d", {} };
    EXPECT_EQ(failure_at_origin(alike, "C:\\$Recycle.Bin\\S-1\\$RABC", "D:\\a.txt").path, "D:\\a.txt");
}

struct Bin {
    ScratchFolder scratch { test::temp_folder() };
    std::string folder = scratch.join("$Recycle.Bin\\S-1-5-21-1");

    PurgeItem add(std::string const& suffix, bool is_folder = false)
    {
        test::write_file(folder + "\\$I" + suffix, write_recycle_record({ 5, 0, "D:\\work\\" + suffix }));
        if (is_folder) {
            test::write_file(folder + "\\$R" + suffix + "\\a.txt", "a");
            test::write_file(folder + "\\$R" + suffix + "\\sub\\b.txt", "b");
        } else {
            test::write_file(folder + "\\$R" + suffix, "bytes");
        }
        return { folder + "\\$R" + suffix, "D:\\work\\" + suffix };
    }
};

TEST(RecyclePurge, OneWrongPathDeletesNothing)
{
    Bin bin;
    auto const first = bin.add("AAAAAA.txt");
    std::string const ordinary = bin.scratch.join("keep\\$RZZZ.txt");
    test::write_file(ordinary, "not recycled");
    auto const progress = std::make_shared<OpProgress>();
    auto const result = purge_recycled({ first, { ordinary, "D:\\x.txt" } }, progress);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), PlatformError::missing(ordinary));
    EXPECT_TRUE(test::exists(first.recycled));
    EXPECT_TRUE(test::exists(bin.folder + "\\$IAAAAAA.txt"));
    EXPECT_TRUE(test::exists(ordinary));
    EXPECT_EQ(progress->work_total.load(), 0u);

    auto const empty = purge_recycled({}, progress);
    ASSERT_TRUE(empty);
    EXPECT_FALSE(*empty);
}

TEST(RecyclePurge, ItemsAndRecordsGoTogether)
{
    Bin bin;
    auto const file = bin.add("AAAAAA.txt");
    auto const tree = bin.add("BBBBBB", true);
    auto const no_record = bin.add("CCCCCC.txt");
    test::write_file(bin.folder + "\\$IDDDDDD.txt", "a record whose item is not chosen");
    ASSERT_TRUE(DeleteFileW(to_wide_nul(bin.folder + "\\$ICCCCCC.txt").c_str()));
    // A folder in the record's place is no record: it stays.
    test::write_file(bin.folder + "\\$REEEEEE", "e");
    test::write_file(bin.folder + "\\$IEEEEEE\\keep.txt", "not a record");
    PurgeItem const odd { bin.folder + "\\$REEEEEE", "D:\\work\\e" };
    auto const progress = std::make_shared<OpProgress>();
    auto const result = purge_recycled({ file, tree, no_record, odd }, progress);
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
    EXPECT_EQ(progress->work_total.load(), 4u);
    EXPECT_EQ(progress->work_done.load(), 4u);
    std::vector<std::string> left;
    for (auto const& [path, what] : test::snapshot(bin.folder))
        left.push_back(path);
    EXPECT_EQ(left, (std::vector<std::string> { "$IDDDDDD.txt", "$IEEEEEE", "$IEEEEEE\\keep.txt" }));
}

TEST(RecyclePurge, AHeldFileInARecycledFolder)
{
    Bin bin;
    auto const tree = bin.add("BBBBBB", true);
    auto const after = bin.add("CCCCCC.txt");
    std::optional<test::FileHolder> holder;
    holder.emplace(tree.recycled + "\\sub\\b.txt");
    ASSERT_TRUE(holder->held());
    auto const result = purge_recycled({ tree, after }, std::make_shared<OpProgress>());
    holder.reset();
    ASSERT_FALSE(result);
    auto const* failed = result.error().items_error();
    ASSERT_TRUE(failed);
    ASSERT_FALSE(failed->failed.empty());
    EXPECT_EQ(failed->failed.front().path, "D:\\work\\BBBBBB\\sub\\b.txt");
    EXPECT_EQ(failed->failed.front().reason, FailureReason::InUse);
    // What is left of the item stays listed with its record; the next item went whole.
    EXPECT_TRUE(test::exists(tree.recycled + "\\sub\\b.txt"));
    EXPECT_FALSE(test::exists(tree.recycled + "\\a.txt"));
    EXPECT_TRUE(test::exists(bin.folder + "\\$IBBBBBB"));
    EXPECT_FALSE(test::exists(after.recycled));
    EXPECT_FALSE(test::exists(bin.folder + "\\$ICCCCCC.txt"));
}

TEST(RecyclePurge, AnItemWhoseDriveWentAway)
{
    // An entry on a drive that is no longer there looks like one already gone: it must be
    // reported, not counted as purged.
    DWORD const drives = GetLogicalDrives();
    char letter = 0;
    for (char c = 'Z'; c >= 'G' && !letter; --c)
        if (!(drives & (1u << (c - 'A'))))
            letter = c;
    ASSERT_TRUE(letter);
    Bin bin;
    auto const here = bin.add("AAAAAA.txt");
    PurgeItem const gone { std::string(1, letter) + ":\\$Recycle.Bin\\S-1-5-21-1\\$RBBBBBB.txt", "D:\\work\\b.txt" };
    auto const progress = std::make_shared<OpProgress>();
    auto const result = purge_recycled({ gone, here }, progress);
    ASSERT_FALSE(result);
    auto const* failed = result.error().items_error();
    ASSERT_TRUE(failed);
    ASSERT_EQ(failed->failed.size(), 1u);
    EXPECT_EQ(failed->failed[0].path, "D:\\work\\b.txt");
    EXPECT_EQ(failed->failed[0].reason, FailureReason::DriveGone);
    EXPECT_FALSE(test::exists(here.recycled));
    EXPECT_EQ(progress->work_done.load(), 2u);
}

TEST(RecyclePurge, StoppedBeforeTheFirstItem)
{
    Bin bin;
    auto const file = bin.add("AAAAAA.txt");
    auto const progress = std::make_shared<OpProgress>();
    progress->stop_requested.store(true);
    auto const result = purge_recycled({ file }, progress);
    ASSERT_TRUE(result);
    EXPECT_TRUE(*result);
    EXPECT_TRUE(test::exists(file.recycled));
    EXPECT_TRUE(test::exists(bin.folder + "\\$IAAAAAA.txt"));
}

} // namespace
} // namespace vumo::fileops
