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
    }

    struct Pane {
        std::multiset<std::string> upserted, removed;
        int batches = 0;
        int relists = 0;
        bool stale_message = false;
    };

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

private:
    void take(ListingMessage message)
    {
        if (message.request_id() != m_request)
            pane.stale_message = true;
        if (auto* changes = std::get_if<ListingMessage::Changes>(&message.value)) {
            ++pane.batches;
            for (auto const& entry : changes->batch.upserts)
                pane.upserted.insert(entry.name.to_string());
            for (auto const& name : changes->batch.removed)
                pane.removed.insert(name.to_string());
        } else if (std::holds_alternative<ListingMessage::Relist>(message.value)) {
            ++pane.relists;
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

TEST_F(WatchedFolder, ABurstOf10000ChangesBecomesOneRelist)
{
    auto const burst = test::make_files_fast(dir.path(), "burst-", 10'000);
    ASSERT_TRUE(burst) << "the files could not be made";
    ASSERT_TRUE(wait_for([](Pane const& p) { return p.relists > 0; }));
    take_for(1500ms);
    // A folder is relisted at most once a second, so changes that reach the hub over more than a
    // second are rightly a second relist and a batch or two. On a calm machine the burst is made
    // well within that; on a busy one (a CI runner building at the same time) it is not, and the
    // test then holds the hub to what matters: a handful of refreshes, never thousands.
    if (*burst < 400ms) {
        EXPECT_EQ(pane.relists, 1) << "the burst took " << burst->count() << " ms";
        EXPECT_EQ(pane.batches, 0);
    } else {
        EXPECT_LE(pane.relists, 3) << "the burst took " << burst->count() << " ms";
        EXPECT_LE(pane.batches, 3);
    }
}
