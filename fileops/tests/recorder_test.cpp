#include "fileops/recorder.h"

#include <gtest/gtest.h>

#include <map>

namespace vumo::fileops {
namespace {

// Facts of a made-up disk: only the paths listed exist.
struct FakeDisk {
    std::map<std::string, TargetFacts> items;
    int reads = 0;
    TargetFactsQuery query()
    {
        return [this](std::string_view path) -> core::IoResult<TargetFacts> {
            ++reads;
            auto found = items.find(std::string(path));
            if (found == items.end())
                return core::IoError::from_os_code(2);
            return found->second;
        };
    }
};

constexpr uint64_t second = 10'000'000;

TEST(Recorder, CopyingAFolderTrustsEverythingInsideIt)
{
    FakeDisk disk;
    Recorder recorder(nullptr, std::vector<ReplaceGuard> {}, disk.query());
    EXPECT_EQ(recorder.check_target("C:\\src\\tree", "D:\\dst", std::nullopt), 0);
    int const reads = disk.reads;
    EXPECT_EQ(recorder.check_target("C:\\src\\tree\\a.txt", "D:\\dst\\tree", std::nullopt), 0);
    EXPECT_EQ(recorder.check_target("C:\\src\\tree\\sub", "D:\\DST\\Tree", std::nullopt), 0);
    EXPECT_EQ(recorder.check_target("C:\\src\\tree\\sub\\b.txt", "D:\\dst\\tree\\sub", std::nullopt), 0);
    EXPECT_EQ(disk.reads, reads);
    EXPECT_TRUE(recorder.failures().empty());
}

TEST(Recorder, AnExistingTargetPassesOnlyWhileItMatchesItsGuard)
{
    struct {
        uint64_t found_size;
        uint64_t found_time;
        bool found_folder;
        bool guarded;
        int32_t expect;
    } const cases[] = {
        { 10, 100 * second + 15 * second / 10, false, true, 0 }, // 1.5 s away
        { 10, 100 * second + 2 * second, false, true, 0 }, // exactly 2 s still passes
        { 10, 100 * second + 25 * second / 10, false, true, hr_file_exists }, // 2.5 s away
        { 11, 100 * second, false, true, hr_file_exists }, // another size
        { 10, 100 * second, true, true, hr_file_exists }, // a folder is never overwritten
        { 10, 100 * second, false, false, hr_file_exists }, // appeared meanwhile
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        auto const& c = cases[i];
        FakeDisk disk;
        disk.items["D:\\dst\\a.txt"] = { c.found_folder, c.found_size, c.found_time };
        std::vector<ReplaceGuard> guards;
        if (c.guarded)
            guards.push_back({ "d:\\DST\\a.txt", 10, 100 * second });
        Recorder recorder(nullptr, guards, disk.query());
        EXPECT_EQ(recorder.check_target("C:\\src\\a.txt", "D:\\dst", std::nullopt), c.expect);
        if (c.expect == hr_file_exists) {
            ASSERT_EQ(recorder.failures().size(), 1u);
            EXPECT_EQ(recorder.failures()[0], (RecordedFailure { "a.txt", "D:\\dst\\a.txt", hr_file_exists }));
        }
    }
}

TEST(Recorder, TheSourceItselfAndTheCheckSwitchedOff)
{
    FakeDisk disk;
    disk.items["C:\\d\\Name.txt"] = { false, 1, 1 };
    Recorder recorder(nullptr, std::vector<ReplaceGuard> {}, disk.query());
    // A rename that only changes the case of the name.
    EXPECT_EQ(recorder.check_target("C:\\d\\name.txt", "C:\\d", "Name.txt"), 0);
    // No folder: refused with the source as the failure.
    EXPECT_EQ(recorder.check_target("C:\\d\\x", std::nullopt, std::nullopt), hr_file_exists);

    Recorder unchecked(nullptr, std::nullopt, disk.query());
    EXPECT_EQ(unchecked.check_target("C:\\e\\Name.txt", "C:\\d", std::nullopt), 0);
}

TEST(Recorder, ATildeNameIsLookedUpAgainInItsLongForm)
{
    // GetLongPathNameW fails for a path that does not exist, so the guard is matched only by the
    // name as given; what matters is that the lookup does not refuse a free short name.
    FakeDisk disk;
    Recorder recorder(nullptr, std::vector<ReplaceGuard> {}, disk.query());
    EXPECT_EQ(recorder.check_target("C:\\s\\LONGNA~1.TXT", "D:\\t", std::nullopt), 0);
}

TEST(Recorder, CancelStopsEveryFurtherCheckWithoutFailures)
{
    OpProgress progress;
    FakeDisk disk;
    Recorder recorder(&progress, std::vector<ReplaceGuard> {}, disk.query());
    progress.stop_requested = true;
    EXPECT_EQ(recorder.check_target("C:\\a", "D:\\", std::nullopt), hr_cancelled);
    recorder.record_failure(hr_cancelled, "C:\\a", "a");
    recorder.record_failure(hr_user_cancelled, "C:\\b", "b");
    EXPECT_TRUE(recorder.failures().empty());
}

TEST(Recorder, JournalOfCopiesMovesAndDeletes)
{
    FakeDisk disk;
    Recorder recorder(nullptr, std::nullopt, disk.query());
    recorder.record_moved(0, "C:\\d\\old.txt", "C:\\d\\new.txt"); // a rename
    recorder.record_moved(0, "C:\\d\\gone.txt", "::{645FF040-5081-101B-9F08-00AA002F954E}\\gone.txt"); // recycled
    recorder.record_created(0x00270005, "D:\\copy.txt"); // an engine success code counts
    recorder.record_created(hr_file_exists, "D:\\no.txt");
    recorder.record_moved(0, std::nullopt, "X"); // a deletion for good reports no new item
    recorder.record_failure(hr_file_not_found, "C:\\vanished", "vanished");
    recorder.record_failure(static_cast<int32_t>(0x80070020), "C:\\held", "held");
    recorder.record_new_item_failure(hr_file_not_found, "C:\\d", "New folder");
    ASSERT_EQ(recorder.journal().size(), 3u);
    EXPECT_EQ(recorder.journal()[0], JournalEntry::moved("C:\\d\\old.txt", "C:\\d\\new.txt"));
    EXPECT_EQ(recorder.journal()[2], JournalEntry::created("D:\\copy.txt"));
    ASSERT_EQ(recorder.failures().size(), 2u);
    EXPECT_EQ(recorder.failures()[0].name, "held");
    EXPECT_EQ(recorder.failures()[1], (RecordedFailure { "New folder", "C:\\d\\New folder", hr_file_not_found }));
}

TEST(Recorder, WhatCountsAsDone)
{
    EXPECT_TRUE(counts_as_done(0));
    EXPECT_TRUE(counts_as_done(hr_file_not_found));
    EXPECT_TRUE(counts_as_done(hr_path_not_found));
    EXPECT_FALSE(counts_as_done(0x00270005)); // ignored by the user
    EXPECT_FALSE(counts_as_done(0x00270003));
    EXPECT_FALSE(counts_as_done(hr_cancelled));
    EXPECT_TRUE(counts_as_done(0x00270001));
}

} // namespace
} // namespace vumo::fileops
