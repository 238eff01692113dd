// Putting recycled items back from a fixture bin: former folders made again, names taken
// meanwhile left alone, an entry no longer in the bin, another volume reached by the safe copy,
// and the records of the items that left the bin removed with them.

#include "fileops/recycle_undo.h"

#include "fileops/recycle_record.h"
#include "fileops/shell_notify.h"
#include "fileops/tests/tree_support.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vumo::fileops {
namespace {

using test::ScratchFolder;

// A pair in the bin for an item that was at `former`.
RecycledItem put_in_bin(std::string const& bin, std::string const& suffix, std::string const& former,
    std::string const& content, bool folder = false)
{
    test::write_file(bin + "\\$I" + suffix, write_recycle_record({ content.size(), 0x01DA'0000'0000'0000, former }));
    if (folder)
        test::write_file(bin + "\\$R" + suffix + "\\inner.txt", content);
    else
        test::write_file(bin + "\\$R" + suffix, content);
    std::string const name(former.substr(former.rfind('\\') + 1));
    return { bin + "\\$R" + suffix, name, former.substr(0, former.rfind('\\')), content.size(), {}, folder };
}

TEST(RecycleUndo, ItemsGoBackToWhereTheyWere)
{
    ScratchFolder scratch(test::temp_folder());
    std::string const bin = scratch.join("$Recycle.Bin\\S-1-5-21-1");
    std::string const home = scratch.join("home");
    test::make_folder(bin);
    test::make_folder(home);
    test::write_file(home + "\\taken.txt", "a newcomer");

    std::vector<RecycledItem> const items {
        put_in_bin(bin, "AAAAAA.txt", home + "\\plain.txt", "plain"),
        put_in_bin(bin, "BBBBBB.txt", home + "\\gone\\deeper\\moved.txt", "its folders went"),
        put_in_bin(bin, "CCCCCC.txt", home + "\\taken.txt", "the recycled one"),
        put_in_bin(bin, "DDDDDD", home + "\\folder", "in a folder", true),
        put_in_bin(bin, "EEEEEE.txt", home + "\\lost.txt", "lost"),
    };
    ASSERT_TRUE(DeleteFileW(to_wide_nul(bin + "\\$REEEEEE.txt").c_str()));

    std::vector<ShellChange> notices;
    set_shell_notifier_for_testing({ [&](ShellChange const& change) { notices.push_back(change); }, [] {} });
    auto const outcome = undo_from_recycle_bin(restore_record(items, std::nullopt), nullptr, nullptr);
    set_shell_notifier_for_testing({});

    EXPECT_EQ(test::read_file(home + "\\plain.txt"), "plain");
    EXPECT_EQ(test::read_file(home + "\\gone\\deeper\\moved.txt"), "its folders went");
    EXPECT_EQ(test::read_file(home + "\\taken.txt"), "a newcomer");
    EXPECT_EQ(test::read_file(home + "\\folder\\inner.txt"), "in a folder");
    // The shell hears of the topmost folder made, not of each.
    auto const made = [&](std::string const& path) {
        return std::count(
            notices.begin(), notices.end(), ShellChange { path, std::nullopt, ShellChange::Event::MakeFolder });
    };
    EXPECT_EQ(made(home + "\\gone"), 1);
    EXPECT_EQ(made(home + "\\gone\\deeper"), 0);

    // The taken name's item stays in the bin as its pair; the others' records went with them.
    EXPECT_EQ(test::read_file(bin + "\\$RCCCCCC.txt"), "the recycled one");
    EXPECT_TRUE(test::exists(bin + "\\$ICCCCCC.txt"));
    for (char const* gone :
        { "$IAAAAAA.txt", "$IBBBBBB.txt", "$IDDDDDD", "$IEEEEEE.txt", "$RAAAAAA.txt", "$RBBBBBB.txt", "$RDDDDDD" })
        EXPECT_FALSE(test::exists(bin + "\\" + gone)) << gone;

    auto const* failures = outcome_failures(outcome);
    ASSERT_TRUE(failures);
    ASSERT_EQ(failures->size(), 2u);
    EXPECT_EQ((*failures)[0].path, home + "\\taken.txt");
    EXPECT_EQ((*failures)[0].reason, FailureReason::NameTaken);
    EXPECT_EQ((*failures)[1].path, bin + "\\$REEEEEE.txt");
    EXPECT_EQ((*failures)[1].reason, FailureReason::Gone);
}

TEST(RecycleUndo, RestoreToAChosenFolderOnAnotherVolume)
{
    auto const other = test::test_drive('S');
    if (!other)
        GTEST_SKIP() << "drive S: is not mapped";
    ScratchFolder scratch(test::temp_folder());
    ScratchFolder chosen(*other);
    std::string const bin = scratch.join("$Recycle.Bin\\S-1-5-21-1");
    std::string const big = test::file_bytes(3 << 20, 7);
    std::vector<RecycledItem> const items {
        put_in_bin(bin, "AAAAAA.bin", "C:\\old\\big.bin", big),
        put_in_bin(bin, "BBBBBB", "C:\\old\\tree", "in a tree", true),
    };
    auto const outcome = undo_from_recycle_bin(restore_record(items, chosen.path()), nullptr, nullptr);
    EXPECT_TRUE(outcome.clean());
    EXPECT_EQ(test::read_file(chosen.join("big.bin")), big);
    EXPECT_EQ(test::read_file(chosen.join("tree\\inner.txt")), "in a tree");
    EXPECT_EQ(test::snapshot(bin).size(), 0u); // both pairs left the bin whole
}

TEST(RecycleUndo, WhatAnOperationMadeGoesToTheRecycleBin)
{
    ScratchFolder scratch(test::temp_folder());
    std::string const file = scratch.join("made.txt");
    std::string const folder = scratch.join("made folder");
    std::string const kept = scratch.join("kept.txt");
    test::write_file(file, "new");
    test::write_file(folder + "\\inner.txt", "new inside");
    test::write_file(kept, "the user's");
    auto const outcome
        = undo_from_recycle_bin(UndoRecord::created({ file, folder }), nullptr, std::make_shared<OpProgress>());
    EXPECT_TRUE(outcome.clean());
    EXPECT_FALSE(test::exists(file));
    EXPECT_FALSE(test::exists(folder));
    EXPECT_EQ(test::read_file(kept), "the user's");
}

TEST(RecycleUndo, RecordsBesideEntries)
{
    EXPECT_EQ(record_beside_entry("C:\\$Recycle.Bin\\S-1-5-21-1\\$RABC123.txt"),
        "C:\\$Recycle.Bin\\S-1-5-21-1\\$IABC123.txt");
    EXPECT_EQ(record_beside_entry("C:\\$Recycle.Bin\\$RABC"), "C:\\$Recycle.Bin\\$IABC");
    EXPECT_EQ(record_beside_entry("C:\\elsewhere\\$RABC.txt"), std::nullopt);
    EXPECT_EQ(record_beside_entry("C:\\$Recycle.Bin\\S-1-5-21-1\\$IABC.txt"), std::nullopt);
}

} // namespace
} // namespace vumo::fileops
