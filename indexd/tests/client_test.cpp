// The application's client of the daemon against a stand-in daemon on a pipe of its own: the
// handshake, each request's answers and failures, the listing's pacing and time limits, and
// following with its stop.

#include "indexd/client.h"

#include "indexd/client_session.h"
#include "indexd/pipe_stream.h"
#include "indexd/protocol.h"
#include "indexd/server.h"
#include "indexd/tests/fake_daemon.h"
#include "platform/handle.h"
#include "platform/latch.h"
#include "platform/testing/log_capture.h"
#include "platform/thread.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vumo::indexd {
namespace {

using test::FakeDaemon;
using test::unique_pipe_name;

Listed item(uint32_t parent, std::string name) { return Listed { parent, std::move(name), 0x20, 7, 1, false }; }

TEST(IndexdClient, ConnectSaysHelloAndRefusesAnotherVersion)
{
    {
        FakeDaemon daemon({});
        EXPECT_TRUE(connect_index_service(daemon.name()));
    }
    test::LogCapture log;
    FakeDaemon daemon({ .hello_version = 2 });
    EXPECT_FALSE(connect_index_service(daemon.name()));
    auto const lines = log.starting_with("Vumo index service version mismatch: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "Vumo index service version mismatch: Hello { version: 2 }");
    EXPECT_EQ(lines[0].target, "vumo_indexd::client");
}

TEST(IndexdClient, GetCursor)
{
    FakeDaemon daemon({ .replies = { reply::Cursor { Cursor { 0x1234, 99 } } } });
    PipeDaemonClient client(daemon.name(), false);
    EXPECT_EQ(client.get_cursor("D:\\"), (Cursor { 0x1234, 99 }));
    EXPECT_EQ(daemon.request(), IndexdRequest(request::GetCursor { "D:\\" }));

    // Any other answer is no position.
    FakeDaemon lost({ .replies = { reply::Lost {} } });
    EXPECT_EQ(PipeDaemonClient(lost.name(), false).get_cursor("D:\\"), std::nullopt);
}

TEST(IndexdClient, ListingOutcomes)
{
    std::vector<Listed> const first = { item(listed_in_root, "a"), item(0, "b") };
    std::vector<Listed> const second = { item(1, "c") };
    struct {
        char const* name;
        std::vector<IndexdReply> replies;
        bool hang_up;
        size_t batches; // non-empty batches the sink saw
        std::optional<ErrorKind> kind;
        std::string text;
    } const cases[] = {
        { "complete", { reply::Listing { first }, reply::Listing { second }, reply::ListDone {} }, false, 2, {}, "" },
        { "daemon's failure", { reply::Listing { first }, reply::ListFailed { "no access" } }, false, 1,
            ErrorKind::Unsupported, "no access" },
        { "stray reply", { reply::Listing { first }, reply::Hello { 1 } }, false, 1, ErrorKind::Other,
            "unexpected reply Hello { version: 1 }" },
        // The pipe ends without a last word: the read's error, never success.
        { "hang-up", { reply::Listing { first } }, true, 1, ErrorKind::Os, "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDaemon daemon({ .replies = c.replies, .hang_up = c.hang_up });
        PipeDaemonClient client(daemon.name(), true);
        std::vector<std::vector<Listed>> seen;
        auto const result = client.list("E:\\", [&](std::vector<Listed> batch) {
            if (!batch.empty())
                seen.push_back(std::move(batch));
            return true;
        });
        EXPECT_EQ(daemon.request(), IndexdRequest(request::List { "E:\\", true }));
        ASSERT_EQ(seen.size(), c.batches);
        EXPECT_EQ(seen[0], first);
        if (c.batches > 1) {
            EXPECT_EQ(seen[1], second);
        }
        if (!c.kind) {
            EXPECT_TRUE(result) << result.error().to_string();
            continue;
        }
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind(), *c.kind);
        if (!c.text.empty()) {
            EXPECT_EQ(result.error().context(), c.text);
        }
    }
}

TEST(IndexdClient, ListingStopsWhenTheSinkSaysSo)
{
    // No daemon at all: the connecting thread is still trying when the sink is first asked.
    auto const started = std::chrono::steady_clock::now();
    PipeDaemonClient client(unique_pipe_name(), false);
    size_t asked = 0;
    auto const result = client.list("C:\\", [&](std::vector<Listed> batch) {
        EXPECT_TRUE(batch.empty());
        ++asked;
        return false;
    });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), ErrorKind::Cancelled);
    EXPECT_EQ(asked, 1u);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));

    // Mid-listing, after a batch.
    FakeDaemon daemon({ .replies = { reply::Listing { { item(listed_in_root, "a") } } } });
    auto const stopped
        = PipeDaemonClient(daemon.name(), false).list("C:\\", [](std::vector<Listed> batch) { return batch.empty(); });
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().kind(), ErrorKind::Cancelled);
    EXPECT_TRUE(daemon.wait_for_client_to_leave());
}

TEST(IndexdClient, ListingTimesOutAfterASilentDaemon)
{
    FakeDaemon daemon({ .replies = { reply::Listing { { item(listed_in_root, "a") } } } });
    DaemonClientTimes times;
    times.first_batch = std::chrono::seconds(30);
    times.next_batch = std::chrono::seconds(1);
    PipeDaemonClient client(daemon.name(), false, times);
    size_t empty_batches = 0;
    auto const result = client.list("C:\\", [&](std::vector<Listed> batch) {
        empty_batches += batch.empty();
        return true;
    });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), ErrorKind::TimedOut);
    EXPECT_EQ(result.error().context(), "index service timed out");
    // Asked every 100 ms meanwhile, whether to go on.
    EXPECT_GE(empty_batches, 5u);
    EXPECT_TRUE(daemon.wait_for_client_to_leave());
}

TEST(IndexdClient, NoDaemonMeansUnavailable)
{
    DaemonClientTimes times;
    times.connect_wait = std::chrono::milliseconds(300);
    PipeDaemonClient client(unique_pipe_name(), false, times);
    EXPECT_EQ(client.get_cursor("C:\\"), std::nullopt);
    auto const followed = client.follow("C:\\", Cursor { 1, 2 }, [](FollowEvent) { ADD_FAILURE() << "no events"; });
    ASSERT_FALSE(followed);
    EXPECT_EQ(followed.error().context(), unavailable_text);
    auto const listed = client.list("C:\\", [](std::vector<Listed>) { return true; });
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().context(), unavailable_text);
}

// The events of a follow, as its callback receives them on the reader thread.
struct FollowRecord {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<FollowEvent> events;

    FollowCallback callback()
    {
        return [this](FollowEvent event) {
            std::lock_guard guard(lock);
            events.push_back(std::move(event));
            changed.notify_all();
        };
    }
    std::vector<FollowEvent> wait_for(size_t count)
    {
        std::unique_lock guard(lock);
        changed.wait_for(guard, std::chrono::seconds(20), [&] { return events.size() >= count; });
        return events;
    }
};

TEST(IndexdClient, FollowEvents)
{
    std::vector<Change> const changes = { { "C:\\a\\b.txt", false }, { "C:\\moved", true } };
    struct {
        char const* name;
        std::vector<IndexdReply> replies;
        bool hang_up;
        std::vector<FollowEvent> events;
    } const cases[] = {
        // Pings keep the connection alive and say nothing; a reply that does not belong ends it.
        { "lost",
            { reply::Ping {}, reply::Changes { changes, Cursor { 7, 40 } }, reply::CaughtUp {}, reply::Ping {},
                reply::Cursor { std::nullopt } },
            false,
            { { FollowEvent::Changes { changes, Cursor { 7, 40 } } }, { FollowEvent::CaughtUp {} },
                { FollowEvent::Lost {} } } },
        { "gone", { reply::CaughtUp {} }, true, { { FollowEvent::CaughtUp {} }, { FollowEvent::Gone {} } } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDaemon daemon({ .replies = c.replies, .hang_up = c.hang_up });
        FollowRecord record;
        auto guard = PipeDaemonClient(daemon.name(), false).follow("C:\\", Cursor { 7, 30 }, record.callback());
        ASSERT_TRUE(guard) << guard.error().to_string();
        EXPECT_EQ(record.wait_for(c.events.size()), c.events);
        // The follow returns once its request is written, not once the daemon has read it: the
        // daemon's replies say that it has.
        EXPECT_EQ(daemon.request(), IndexdRequest(request::Follow { "C:\\", Cursor { 7, 30 } }));
    }
}

TEST(IndexdClient, DroppingTheGuardEndsASilentFollowQuietly)
{
    FakeDaemon daemon({ .replies = { reply::CaughtUp {} } });
    FollowRecord record;
    {
        auto guard = PipeDaemonClient(daemon.name(), false).follow("C:\\", Cursor { 1, 1 }, record.callback());
        ASSERT_TRUE(guard);
        ASSERT_EQ(record.wait_for(1).size(), 1u);
    }
    // The reader's pending read ends and the pipe closes, with no event after the drop.
    EXPECT_TRUE(daemon.wait_for_client_to_leave());
    std::lock_guard lock(record.lock);
    EXPECT_EQ(record.events.size(), 1u);
}

TEST(IndexdClient, VersionValues)
{
    wchar_t system[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    std::wstring const file = std::wstring(system) + L"\\kernel32.dll";
    DWORD const size = GetFileVersionInfoSizeW(file.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    std::vector<std::byte> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(file.c_str(), 0, size, block.data()));

    auto const translation = query_version_value(block, "\\VarFileInfo\\Translation");
    ASSERT_TRUE(translation);
    ASSERT_GE(translation->size(), 2u);
    char path[64];
    std::snprintf(path, sizeof(path), "\\StringFileInfo\\%04x%04x\\FileVersion", (*translation)[0], (*translation)[1]);
    auto const version = query_version_value(block, path);
    ASSERT_TRUE(version);
    ASSERT_GT(version->size(), 2u);
    EXPECT_EQ(query_version_value(block, "\\StringFileInfo\\00000000\\NoSuchValue"), std::nullopt);

    // A block that ends inside the value: only the units within it.
    void* at = nullptr;
    UINT length = 0;
    std::wstring const wide_path = to_wide_nul(path);
    ASSERT_TRUE(VerQueryValueW(block.data(), wide_path.c_str(), &at, &length));
    size_t const offset = static_cast<std::byte*>(at) - block.data();
    auto const cut = query_version_value(std::span(block).first(offset + 4), path);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), 2u);
    EXPECT_EQ((*cut)[0], (*version)[0]);
}

// The client against the daemon's own pipe server: a position nobody's journal has is lost at
// once, before anything else is sent.
TEST(IndexdClient, FollowingAnUnknownJournalIsLost)
{
    auto const own = current_user_sid();
    ASSERT_TRUE(own);
    std::string const name = unique_pipe_name();
    auto const server = new_index_server({ { *own }, name, std::nullopt, true });
    Result<void> served;
    auto thread = VUMO_MUST(Thread::spawn("test-indexd", [&](std::stop_token) { served = serve_index_pipe(server); }));

    FollowRecord record;
    auto guard = PipeDaemonClient(name, false).follow("C:\\", Cursor { 1, 1 }, record.callback());
    ASSERT_TRUE(guard) << guard.error().to_string();
    EXPECT_EQ(record.wait_for(1), std::vector<FollowEvent> { FollowEvent { FollowEvent::Lost {} } });

    server->request_stop();
    thread = {};
    EXPECT_TRUE(served);
}

} // namespace
} // namespace vumo::indexd
