#include "fileops/purge.h"

#include "fileops/tests/file_holder.h"
#include "fileops/tests/tree_support.h"
#include "platform/utf.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <windows.h>

namespace vumo::fileops {
namespace {

using test::ScratchFolder;

TEST(Purge, FilesFoldersAndWhatIsAlreadyGone)
{
    ScratchFolder root(test::temp_folder());
    test::write_file(root.join("one.txt"), "1");
    test::write_file(root.join("tree\\a.txt"), "a");
    test::write_file(root.join("tree\\sub\\b.txt"), "b");
    test::make_folder(root.join("tree\\empty"));
    OpProgress progress;
    RetryBudget budget;
    std::vector<PurgeFailure> failures;
    EXPECT_EQ(purge_items(root.join("one.txt"), &progress, budget, failures), PurgeOutcome::File);
    EXPECT_EQ(purge_items(root.join("tree"), &progress, budget, failures), PurgeOutcome::Folder);
    EXPECT_EQ(purge_items(root.join("never.txt"), &progress, budget, failures), PurgeOutcome::File);
    EXPECT_EQ(purge_items("Q:\\unplugged\\x", &progress, budget, failures), PurgeOutcome::File);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(progress.items_done.load(), 6u); // one.txt, a.txt, b.txt, sub, empty, tree
    EXPECT_TRUE(test::snapshot(root.path()).empty());
}

TEST(Purge, ReadOnlyFilesAndManyFilesOnSeveralThreads)
{
    for (int count : { 63, 64, 200 }) {
        SCOPED_TRACE(count);
        ScratchFolder root(test::temp_folder());
        for (int i = 0; i < count; ++i)
            test::write_file(root.join(fmt::format("big\\f{:03}.txt", i)), "x");
        SetFileAttributesW(to_wide_nul(root.join("big\\f001.txt")).c_str(), FILE_ATTRIBUTE_READONLY);
        OpProgress progress;
        RetryBudget budget;
        std::vector<PurgeFailure> failures;
        EXPECT_EQ(purge_items(root.join("big"), &progress, budget, failures), PurgeOutcome::Folder);
        EXPECT_TRUE(failures.empty());
        EXPECT_EQ(progress.items_done.load(), static_cast<uint64_t>(count + 1));
        EXPECT_FALSE(test::exists(root.join("big")));
    }
}

TEST(Purge, AHeldFileIsRetriedThenReportedAndItsFoldersStay)
{
    ScratchFolder root(test::temp_folder());
    test::write_file(root.join("tree\\sub\\held.txt"), "h");
    test::write_file(root.join("tree\\sub\\free.txt"), "f");
    test::write_file(root.join("tree\\other.txt"), "o");
    test::FileHolder holder(root.join("tree\\sub\\held.txt"));
    ASSERT_TRUE(holder.held());
    OpProgress progress;
    RetryBudget budget(std::chrono::milliseconds(100), 1000, 3);
    std::vector<PurgeFailure> failures;
    EXPECT_EQ(purge_items(root.join("tree"), &progress, budget, failures), PurgeOutcome::Folder);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(failures[0].path.ends_with("held.txt"));
    EXPECT_EQ(failures[0].error.win32_code(), 32u);
    EXPECT_EQ(budget.used_ms.load(), 300u); // three pauses of 100 ms
    EXPECT_TRUE(test::exists(root.join("tree\\sub\\held.txt")));
    EXPECT_FALSE(test::exists(root.join("tree\\sub\\free.txt")));
    EXPECT_FALSE(test::exists(root.join("tree\\other.txt")));
}

TEST(Purge, TheBudgetBoundsThePausesOfAWholeRun)
{
    RetryBudget budget(std::chrono::milliseconds(100), 1000, 3);
    int granted = 0;
    for (int i = 0; i < 30; ++i)
        granted += budget.take_pause() ? 1 : 0;
    EXPECT_EQ(granted, 10);
    RetryBudget none;
    EXPECT_FALSE(none.take_pause());
}

TEST(Purge, CancelLeavesTheRestUntouched)
{
    ScratchFolder root(test::temp_folder());
    test::write_file(root.join("tree\\a.txt"), "a");
    OpProgress progress;
    progress.stop_requested = true;
    RetryBudget budget;
    std::vector<PurgeFailure> failures;
    EXPECT_EQ(purge_items(root.join("tree"), &progress, budget, failures), PurgeOutcome::Cancelled);
    EXPECT_TRUE(test::exists(root.join("tree\\a.txt")));
}

TEST(Purge, ThreadCountAndCallPaths)
{
    EXPECT_EQ(purge_thread_count_for(0), 4u);
    EXPECT_EQ(purge_thread_count_for(2), 4u);
    EXPECT_EQ(purge_thread_count_for(6), 6u);
    EXPECT_EQ(purge_thread_count_for(32), 8u);
    EXPECT_EQ(purge_call_path("C:\\short"), "C:\\short");
    EXPECT_EQ(purge_call_path("\\\\?\\C:\\x"), "\\\\?\\C:\\x");
    std::string const long_path = "C:\\" + std::string(260, 'a');
    EXPECT_EQ(purge_call_path(long_path), "\\\\?\\" + long_path);
    std::string const long_share = "\\\\server\\share\\" + std::string(260, 'b');
    EXPECT_EQ(purge_call_path(long_share), "\\\\?\\UNC\\server\\share\\" + std::string(260, 'b'));
}

} // namespace
} // namespace vumo::fileops
