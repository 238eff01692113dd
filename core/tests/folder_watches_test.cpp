#include "core/watch/folder_watches.h"

#include "core/fs/windows_file_system.h"
#include "core/watch/change_records.h"
#include "core/watch/generic_watch.h"
#include "core/watch/watch_registry.h"
#include "platform/channel.h"
#include "platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>

using namespace vumo;
using namespace vumo::core;
using namespace std::chrono_literals;

namespace {

// Gathers reports: every changed path (plain, or of a change) and the overflow notices.
class Gathered {
public:
    Gathered()
    {
        auto [tx, rx] = channel<WatchReport>();
        m_receiver = std::move(rx);
        m_sender = std::move(tx);
    }
    WatchCallback callback()
    {
        return [tx = m_sender](WatchReport report) { tx.send(std::move(report)); };
    }
    bool wait_until(auto&& done, std::chrono::milliseconds timeout = 5s)
    {
        auto const deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            auto next = m_receiver.recv_until(deadline);
            if (!next)
                return false;
            take(std::move(*next));
        }
        return true;
    }
    bool saw(std::string const& path) const { return std::ranges::count(paths, path) > 0; }
    void drain_for(std::chrono::milliseconds time)
    {
        auto const deadline = std::chrono::steady_clock::now() + time;
        while (auto next = m_receiver.recv_until(deadline))
            take(std::move(*next));
    }

    std::vector<std::string> paths;
    std::vector<FolderChange::Kind> kinds;
    int overflows = 0;

private:
    void take(WatchReport report)
    {
        if (report.is_overflow())
            ++overflows;
        if (auto* list = report.paths())
            paths.insert(paths.end(), list->begin(), list->end());
        if (auto* list = report.changes())
            for (auto const& change : *list) {
                paths.push_back(change.path);
                kinds.push_back(change.kind);
            }
    }
    Sender<WatchReport> m_sender;
    Receiver<WatchReport> m_receiver;
};

} // namespace

TEST(FolderWatches, EachOperationOfTheLocalFileSystemWatches)
{
    test::TempDir dir;
    auto const fs = local_file_system();
    Gathered changes, paths, tree;
    auto a = fs->watch_dir_ex(dir.path(), changes.callback());
    auto b = fs->watch_dir(dir.path(), paths.callback());
    auto c = fs->watch_dir_generic(dir.path(), tree.callback());
    ASSERT_TRUE(a) << a.error().to_string();
    ASSERT_TRUE(b && c);

    dir.write_file("item.txt", "x");
    auto const item = dir.join("item.txt");
    EXPECT_TRUE(changes.wait_until([&] { return changes.saw(item); }));
    EXPECT_TRUE(paths.wait_until([&] { return paths.saw(item); }));
    EXPECT_TRUE(tree.wait_until([&] { return tree.saw(item); }));
    EXPECT_FALSE(changes.kinds.empty());
}

TEST(FolderWatches, AWatchFailsForAMissingFolder)
{
    test::TempDir dir;
    Gathered gathered;
    for (auto kind : { FolderWatchKind::Changes, FolderWatchKind::Paths, FolderWatchKind::Generic }) {
        auto guard = watch_folder(dir.join("missing"), gathered.callback(), kind);
        EXPECT_FALSE(guard);
    }
}

TEST(FolderWatches, AReleasedVolumeClosesTheWatchAndItsReturnAsksForARelist)
{
    test::TempDir dir;
    Gathered gathered;
    auto guard = watch_folder(dir.path(), gathered.callback(), FolderWatchKind::Changes);
    ASSERT_TRUE(guard);

    EXPECT_GE(release_volume_watches(dir.path()), 1u);
    dir.write_file("while-released.txt", "x");
    gathered.drain_for(300ms);
    EXPECT_FALSE(gathered.saw(dir.join("while-released.txt")));

    EXPECT_GE(reopen_volume_watches(dir.path()), 1u);
    EXPECT_TRUE(gathered.wait_until([&] { return gathered.overflows == 1; }));
    dir.write_file("after.txt", "x");
    EXPECT_TRUE(gathered.wait_until([&] { return gathered.saw(dir.join("after.txt")); }));
}

TEST(FolderWatches, StoppingTheTreeWatcherEndsItsThreadAndItsReports)
{
    test::TempDir dir;
    Gathered gathered;
    auto callback = std::make_shared<WatchCallback const>(gathered.callback());
    auto handle = start_generic_watch(dir.path(), callback);
    ASSERT_TRUE(handle) << handle.error().to_string();
    dir.write_file("seen.txt", "x");
    ASSERT_TRUE(gathered.wait_until([&] { return gathered.saw(dir.join("seen.txt")); }));
    stop_watch(std::move(*handle));
    // The thread is gone, and with it its share of the callback.
    EXPECT_EQ(callback.use_count(), 1);
    dir.write_file("unseen.txt", "x");
    gathered.drain_for(300ms);
    EXPECT_FALSE(gathered.saw(dir.join("unseen.txt")));
}
