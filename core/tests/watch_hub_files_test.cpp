// The watch hub end to end: a folder listed through the listing service with a watch, real file
// changes, and what the pane receives.

#include "core/fs/windows_file_system.h"
#include "core/service/listing.h"
#include "core/tests/burst_files.h"
#include "platform/channel.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <set>

using namespace vumo;
using namespace vumo::core;
using namespace std::chrono_literals;

namespace {

class WatchedFolder : public testing::Test {
protected:
    void SetUp() override
    {
        auto [tx, rx] = channel<ListingMessage>();
        m_messages = std::move(rx);
        m_loader.emplace(local_file_system(), [tx = std::move(tx)](ListingMessage m) { tx.send(std::move(m)); });
        m_request = m_loader->start_listing(dir.path(), ListingOptions { .watch = true });
        while (true) {
            auto message = m_messages.recv_for(10s);
            ASSERT_TRUE(message) << "no listing";
            auto const* listed = std::get_if<ListingMessage::FolderListed>(&message->value);
            if (listed && listed->complete)
                break;
        }
        // The watch is set up beside the listing: touch a file until its change comes back.
        for (int attempt = 0; attempt < 50 && !m_watching; ++attempt) {
            dir.write_file("probe", std::to_string(attempt));
            m_watching = wait_for([](Pane const& pane) { return pane.upserted.contains("probe"); }, 200ms);
        }
        ASSERT_TRUE(m_watching) << "the watch never reported";
        pane = {};
        pane.shown = names_in_folder();
    }

    struct Pane {
        std::multiset<std::string> upserted, removed;
        int batches = 0;
        int relists = 0;
        bool stale_message = false;
        // The names a pane would show: read again at each relist, changed by each batch.
        std::set<std::string> shown;
        size_t largest_batch = 0;
        std::chrono::steady_clock::time_point last_message;
    };

    // The names in the folder now, as a pane reads them when it relists.
    std::set<std::string> names_in_folder() const
    {
        std::set<std::string> names;
        auto reader = local_file_system()->read_dir(dir.path());
        EXPECT_TRUE(reader);
        if (!reader)
            return names;
        while (auto entry = (*reader)->next()) {
            EXPECT_TRUE(*entry);
            if (*entry)
                names.insert((*entry)->name.to_string());
        }
        return names;
    }

    // Takes messages until `done` holds for what came so far, or the time is up.
    template<class F> bool wait_for(F&& done, std::chrono::milliseconds timeout = 5s)
    {
        auto const deadline = std::chrono::steady_clock::now() + timeout;
        while (!done(pane)) {
            auto message = m_messages.recv_until(deadline);
            if (!message)
                return false;
            take(std::move(*message));
        }
        return true;
    }
    void take_for(std::chrono::milliseconds time)
    {
        auto const deadline = std::chrono::steady_clock::now() + time;
        while (auto message = m_messages.recv_until(deadline))
            take(std::move(*message));
    }

    std::string path_of(std::string_view name) const { return dir.join(name); }

    test::TempDir dir;
    Pane pane;
    // Before the first change the watch could report.
    std::chrono::steady_clock::time_point const started = std::chrono::steady_clock::now();

private:
    void take(ListingMessage message)
    {
        if (message.request_id() != m_request)
            pane.stale_message = true;
        pane.last_message = std::chrono::steady_clock::now();
        if (auto* changes = std::get_if<ListingMessage::Changes>(&message.value)) {
            ++pane.batches;
            pane.largest_batch
                = std::max(pane.largest_batch, changes->batch.upserts.size() + changes->batch.removed.size());
            for (auto const& entry : changes->batch.upserts) {
                pane.upserted.insert(entry.name.to_string());
                pane.shown.insert(entry.name.to_string());
            }
            for (auto const& name : changes->batch.removed) {
                pane.removed.insert(name.to_string());
                pane.shown.erase(name.to_string());
            }
        } else if (std::holds_alternative<ListingMessage::Relist>(message.value)) {
            ++pane.relists;
            pane.shown = names_in_folder();
        }
    }

    Receiver<ListingMessage> m_messages;
    std::optional<ListingLoader> m_loader;
    uint64_t m_request = 0;
    bool m_watching = false;
};

} // namespace

TEST_F(WatchedFolder, CreatedRenamedAndDeletedFilesReachThePaneAsBatches)
{
    dir.write_file("created.txt", "hello");
    ASSERT_TRUE(wait_for([](Pane const& p) { return p.upserted.contains("created.txt"); }));

    ASSERT_TRUE(
        MoveFileExW(to_wide_nul(path_of("created.txt")).c_str(), to_wide_nul(path_of("renamed.txt")).c_str(), 0));
    ASSERT_TRUE(wait_for(
        [](Pane const& p) { return p.removed.contains("created.txt") && p.upserted.contains("renamed.txt"); }));

    ASSERT_TRUE(DeleteFileW(to_wide_nul(path_of("renamed.txt")).c_str()));
    ASSERT_TRUE(wait_for([](Pane const& p) { return p.removed.contains("renamed.txt"); }));
    EXPECT_EQ(pane.relists, 0);
    EXPECT_FALSE(pane.stale_message);
}

TEST_F(WatchedFolder, AHiddenFileIsReportedAsRemoved)
{
    dir.write_file("secret.txt", "x");
    ASSERT_TRUE(SetFileAttributesW(to_wide_nul(path_of("secret.txt")).c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(wait_for([](Pane const& p) { return p.removed.contains("secret.txt"); }));
    take_for(300ms);
    // Whatever came first, the last word on it is that it is not shown.
    EXPECT_GE(pane.removed.count("secret.txt"), 1u);
}

TEST_F(WatchedFolder, ABurstOf10000ChangesLeavesThePaneCurrentAfterAFewRefreshes)
{
    // How many refreshes a burst becomes depends on how fast it is made and reported, which a
    // loaded machine decides (the hub's rule, one relist a second and a relist for a burst, is
    // proven on its own clock in the hub's tests). What holds at any speed: the pane ends up
    // showing the folder as it is, no batch holds more than 512 names, and the hub flushes a
    // folder at most once per quiet time of 120 ms (a relist that waited for its second may follow
    // a batch at once), so the pane gets at most two refreshes per 120 ms the burst lasted.
    ASSERT_TRUE(test::make_files_fast(dir.path(), "burst-", 10'000)) << "the files could not be made";
    auto const folder = names_in_folder();
    ASSERT_EQ(folder.size(), 10'001u);
    EXPECT_TRUE(wait_for([&](Pane const& p) { return p.shown == folder; }, 60s))
        << pane.shown.size() << " names shown after " << pane.batches << " batches and " << pane.relists
        << " relists";
    // A relist waits at most a second for the last one, and a batch at most 500 ms.
    take_for(1500ms);
    EXPECT_EQ(pane.shown, folder);
    EXPECT_LE(pane.largest_batch, 512u);
    auto const lasted = pane.last_message - started;
    EXPECT_LE(pane.batches + pane.relists, 2 * (lasted / 120ms + 1))
        << pane.batches << " batches and " << pane.relists << " relists in "
        << std::chrono::duration_cast<std::chrono::milliseconds>(lasted).count() << " ms";
}
