#include "core/watch/dir_watch.h"

#include "core/watch/dir_watch_win32.h"
#include "platform/channel.h"
#include "platform/testing/log_capture.h"
#include "platform/testing/temp_dir.h"
#include "platform/thread.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <variant>

using namespace vumo;
using namespace vumo::core;
using namespace std::chrono_literals;

namespace {

struct Received {
    WatchReport report;
    std::string thread;
};

// Collects what a watch reports, from the port thread.
class Reports {
public:
    Reports()
    {
        auto [tx, rx] = channel<Received>();
        m_receiver = std::move(rx);
        m_callback = std::make_shared<WatchCallback const>([tx = std::move(tx)](WatchReport report) {
            tx.send({ std::move(report), current_thread_name() });
        });
    }
    SharedWatchCallback callback() const { return m_callback; }

    // Waits until the paths reported so far (plain paths, or the paths of changes) hold every one
    // of `wanted`; false after the time-out.
    bool wait_for_paths(std::vector<std::string> const& wanted, std::chrono::milliseconds timeout = 5s)
    {
        auto const deadline = std::chrono::steady_clock::now() + timeout;
        while (!holds_all(wanted)) {
            auto next = m_receiver.recv_until(deadline);
            if (!next)
                return false;
            take(std::move(*next));
        }
        return true;
    }
    bool wait_for_overflow(std::chrono::milliseconds timeout = 5s)
    {
        auto const deadline = std::chrono::steady_clock::now() + timeout;
        while (overflows == 0) {
            auto next = m_receiver.recv_until(deadline);
            if (!next)
                return false;
            take(std::move(*next));
        }
        return true;
    }
    // Whatever arrives within `time`.
    void collect_for(std::chrono::milliseconds time)
    {
        auto const deadline = std::chrono::steady_clock::now() + time;
        while (auto next = m_receiver.recv_until(deadline))
            take(std::move(*next));
    }

    std::vector<std::string> paths;
    std::vector<FolderChange::Kind> kinds; // of changes, in order
    std::vector<std::string> threads;
    size_t change_lists = 0, path_lists = 0, overflows = 0;

private:
    bool holds_all(std::vector<std::string> const& wanted) const
    {
        return std::ranges::all_of(wanted, [&](auto const& p) { return std::ranges::count(paths, p) > 0; });
    }
    void take(Received received)
    {
        threads.push_back(received.thread);
        auto& report = received.report;
        if (report.is_overflow())
            ++overflows;
        if (auto* list = report.paths()) {
            ++path_lists;
            paths.insert(paths.end(), list->begin(), list->end());
        }
        if (auto* list = report.changes()) {
            ++change_lists;
            for (auto const& change : *list) {
                paths.push_back(change.path);
                kinds.push_back(change.kind);
            }
        }
    }

    Receiver<Received> m_receiver;
    SharedWatchCallback m_callback;
};

void rename_item(std::string const& from, std::string const& to)
{
    ASSERT_TRUE(MoveFileExW(to_wide_nul(from).c_str(), to_wide_nul(to).c_str(), 0)) << GetLastError();
}
void delete_item(std::string const& path) { ASSERT_TRUE(DeleteFileW(to_wide_nul(path).c_str())) << GetLastError(); }

// A stand-in for the system's extended read call that issues a plain read instead: the buffer
// then holds plain records where extended ones are expected.
std::atomic<int> g_fake_calls { 0 };
BOOL WINAPI plain_read_posing_as_extended(HANDLE folder, LPVOID buffer, DWORD length, BOOL subtree, DWORD filter,
    LPDWORD returned, LPOVERLAPPED overlapped, LPOVERLAPPED_COMPLETION_ROUTINE routine, int)
{
    ++g_fake_calls;
    return ReadDirectoryChangesW(folder, buffer, length, subtree, filter, returned, overlapped, routine);
}
BOOL WINAPI refusing_extended_read(
    HANDLE, LPVOID, DWORD, BOOL, DWORD, LPDWORD, LPOVERLAPPED, LPOVERLAPPED_COMPLETION_ROUTINE, int)
{
    ++g_fake_calls;
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

class DirWatch : public testing::Test {
protected:
    void TearDown() override
    {
        override_read_changes_ex_for_testing(std::nullopt);
        forget_no_extended_record_volumes_for_testing();
    }
    test::TempDir dir;
};

} // namespace

TEST_F(DirWatch, ReportsCreatedRenamedAndDeletedItemsOnItsThread)
{
    Reports reports;
    auto handle = start_dir_watch(dir.path(), false, reports.callback());
    ASSERT_TRUE(handle) << handle.error().to_string();

    dir.write_file("new.txt", "x");
    ASSERT_TRUE(reports.wait_for_paths({ dir.join("new.txt") }));
    rename_item(dir.join("new.txt"), dir.join("renamed.txt"));
    ASSERT_TRUE(reports.wait_for_paths({ dir.join("renamed.txt") }));
    delete_item(dir.join("renamed.txt"));
    reports.collect_for(300ms);
    // Plain records tell nothing of what happened; each path simply comes once more.
    EXPECT_GE(std::ranges::count(reports.paths, dir.join("renamed.txt")), 2);
    EXPECT_EQ(reports.change_lists, 0u);
    EXPECT_EQ(reports.threads.front(), "dir-watch");
}

TEST_F(DirWatch, ChangesFallBackToPlainRecordsWhenTheSystemHasNoExtendedCall)
{
    test::LogCapture const log;
    override_read_changes_ex_for_testing(nullptr);
    Reports first, second;
    auto a = start_dir_watch(dir.path(), true, first.callback());
    auto b = start_dir_watch(dir.path(), true, second.callback());
    ASSERT_TRUE(a && b);
    // Nothing is remembered: every watch tries again and says so once.
    auto const lines = log.starting_with("no extended change records for " + dir.path() + " (");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, log::Level::Debug);
    EXPECT_TRUE(lines[0].message.starts_with("no extended change records for " + dir.path() + " ("));
    EXPECT_TRUE(lines[0].message.ends_with("), reading plain ones"));

    dir.write_file("made.txt", "x");
    ASSERT_TRUE(first.wait_for_paths({ dir.join("made.txt") }));
    ASSERT_TRUE(second.wait_for_paths({ dir.join("made.txt") }));
    // Paths of plain records reach a watch that wants changes as items to be read.
    EXPECT_TRUE(std::ranges::all_of(first.kinds, [](auto k) { return k == FolderChange::Kind::NeedsStat; }));
    EXPECT_GT(first.change_lists, 0u);
}

TEST_F(DirWatch, ARefusedFirstExtendedReadBecomesAPlainOne)
{
    test::LogCapture const log;
    override_read_changes_ex_for_testing(&refusing_extended_read);
    Reports reports;
    auto handle = start_dir_watch(dir.path(), true, reports.callback());
    ASSERT_TRUE(handle) << handle.error().to_string();
    EXPECT_EQ(log.starting_with("no extended change records for " + dir.path() + " (").size(), 1u);
    dir.write_file("a.txt", "x");
    EXPECT_TRUE(reports.wait_for_paths({ dir.join("a.txt") }));
}

TEST_F(DirWatch, UnreadableExtendedRecordsSwitchTheVolumeToPlainOnes)
{
    test::LogCapture const log;
    g_fake_calls = 0;
    override_read_changes_ex_for_testing(&plain_read_posing_as_extended);
    Reports reports;
    auto handle = start_dir_watch(dir.path(), true, reports.callback());
    ASSERT_TRUE(handle) << handle.error().to_string();

    dir.write_file("first.txt", "x");
    ASSERT_TRUE(reports.wait_for_overflow());
    auto const lines = log.starting_with("extended change records unusable for ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message,
        "extended change records unusable for " + dir.path() + " (unreadable records): plain ones from now on");
    EXPECT_EQ(lines[0].level, log::Level::Info);

    // The watch goes on with plain records on a reopened folder.
    dir.write_file("second.txt", "x");
    ASSERT_TRUE(reports.wait_for_paths({ dir.join("second.txt") }));

    // A new watch on the same volume starts with plain records at once.
    int const calls = g_fake_calls;
    Reports other;
    auto again = start_dir_watch(dir.path(), true, other.callback());
    ASSERT_TRUE(again);
    dir.write_file("third.txt", "x");
    ASSERT_TRUE(other.wait_for_paths({ dir.join("third.txt") }));
    EXPECT_EQ(g_fake_calls, calls);
    EXPECT_TRUE(log.starting_with("no extended change records").empty());
}

TEST_F(DirWatch, StopLetsGoOfTheFolderAndNothingArrivesAfterIt)
{
    Reports reports;
    auto handle = start_dir_watch(dir.path(), false, reports.callback());
    ASSERT_TRUE(handle);
    test::LogCapture const log;
    stop_watch(std::move(*handle));
    // It returned on the port thread's signal, not at its deadline.
    EXPECT_TRUE(log.starting_with("a folder watch did not stop").empty());
    dir.write_file("late.txt", "x");
    reports.collect_for(300ms);
    EXPECT_TRUE(reports.paths.empty());
}

TEST_F(DirWatch, AFolderThatCannotBeOpenedIsRefused)
{
    Reports reports;
    auto const held = reports.callback().use_count();
    auto handle = start_dir_watch(dir.join("missing"), false, reports.callback());
    ASSERT_FALSE(handle);
    EXPECT_EQ(handle.error().win32_code(), 2u); // ERROR_FILE_NOT_FOUND
    EXPECT_EQ(handle.error().os_code(), int32_t(0x80070002));
    // The callback was let go without being called.
    EXPECT_EQ(reports.callback().use_count(), held);
}

TEST_F(DirWatch, ABurstBeyondTheBufferGivesOneOverflowAndTheWatchGoesOn)
{
    Reports reports;
    // The first report holds the port thread until the whole burst is written, so the changes
    // pile up in the system's buffer meanwhile however slowly the files are made.
    auto burst = channel<std::monostate>();
    std::atomic<bool> first { true };
    auto const inner = reports.callback();
    auto const callback = std::make_shared<WatchCallback const>([&, inner](WatchReport report) {
        if (first.exchange(false))
            (void)burst.second.recv_for(60s);
        (*inner)(std::move(report));
    });
    auto handle = start_dir_watch(dir.path(), false, callback);
    ASSERT_TRUE(handle);
    dir.write_file("trigger", "x");
    std::string const long_name(200, 'n');
    for (int k = 0; k < 600; ++k)
        dir.write_file(long_name + std::to_string(k), "");
    burst.first.send(std::monostate {});
    EXPECT_TRUE(reports.wait_for_overflow());
    dir.write_file("after.txt", "x");
    EXPECT_TRUE(reports.wait_for_paths({ dir.join("after.txt") }));
}

TEST_F(DirWatch, DeletingTheWatchedFolderReportsNothingAndStoppingAfterwardsIsHarmless)
{
    Reports reports;
    auto const folder = dir.join("watched");
    ASSERT_TRUE(CreateDirectoryW(to_wide_nul(folder).c_str(), nullptr));
    auto handle = start_dir_watch(folder, false, reports.callback());
    ASSERT_TRUE(handle);
    ASSERT_TRUE(RemoveDirectoryW(to_wide_nul(folder).c_str())) << GetLastError();
    reports.collect_for(300ms);
    EXPECT_TRUE(reports.paths.empty());
    EXPECT_EQ(reports.overflows, 0u);
    test::LogCapture const log;
    stop_watch(std::move(*handle));
    EXPECT_TRUE(log.starting_with("a folder watch did not stop").empty());
}
