// The index service's client over the daemon's client: listings and follows passed through, the
// errors the build reads, and the service itself talking to a daemon on a pipe of its own.

#include "indexd/service_client.h"

#include "core/index_service/service.h"
#include "core/tests/file_system_stub.h"
#include "core/tests/index_service_access.h"
#include "indexd/client.h"
#include "indexd/client_session.h"
#include "indexd/pipe_stream.h"
#include "indexd/protocol.h"
#include "indexd/server.h"
#include "indexd/tests/fake_daemon.h"
#include "platform/handle.h"
#include "platform/testing/log_capture.h"
#include "platform/thread.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace vumo::indexd {
namespace {

using core::IoErrorKind;
using core::index_service::FollowHandle;
using core::index_service::IndexService;
using core::index_service::IndexServiceConfig;
using core::index_service::IndexServiceOwner;
using core::index_service::IndexServiceTestAccess;
using core::index_service::RebuildReason;

Listed item(uint32_t parent, std::string name, uint32_t attributes = 0x20)
{
    return Listed { parent, std::move(name), attributes, 7, 1, false };
}

// Hands out scripted batches and answers, and keeps the follow callbacks it was given.
class FakeDaemonClient final : public IndexDaemonClient {
public:
    std::vector<std::vector<Listed>> batches;
    Result<void> list_result;
    std::optional<Error> follow_failure;

    std::vector<std::string> listed;
    std::vector<std::pair<std::string, Cursor>> followed;
    std::vector<FollowCallback> callbacks;

    std::optional<Cursor> get_cursor(std::string const&) override { return std::nullopt; }
    Result<FollowGuard> follow(std::string const& volume, Cursor cursor, FollowCallback callback) override
    {
        followed.emplace_back(volume, cursor);
        if (follow_failure)
            return std::unexpected(*follow_failure);
        callbacks.push_back(std::move(callback));
        return FollowGuard {};
    }
    Result<void> list(std::string const& volume, ListingSink const& sink) override
    {
        listed.push_back(volume);
        for (auto const& batch : batches) {
            if (!sink(batch))
                return std::unexpected(Error::from_kind(ErrorKind::Cancelled, ""));
        }
        return list_result;
    }
};

TEST(DaemonIndexClient, ListingPassesBatchesToTheStepUntilItStops)
{
    auto daemon = std::make_shared<FakeDaemonClient>();
    daemon->batches = { { item(listed_in_root, "a"), item(0, "b") }, {}, { item(1, "c") } };
    DaemonIndexClient client(daemon, { "C:\\", "E:\\" });
    EXPECT_EQ(client.volumes(), (std::vector<std::string> { "C:\\", "E:\\" }));

    std::vector<std::vector<Listed>> seen;
    auto const step = [&](std::span<Listed const> batch) {
        seen.emplace_back(batch.begin(), batch.end());
        return true;
    };
    // The daemon gets the root as the client knows it, however the caller spelt it.
    EXPECT_TRUE(client.list("e:/", step));
    EXPECT_EQ(daemon->listed, std::vector<std::string> { "E:\\" });
    // The empty batch too: it is the step's chance to stop while nothing arrives.
    EXPECT_EQ(seen, daemon->batches);

    size_t calls = 0;
    auto const stopped = client.list("C:\\", [&](std::span<Listed const>) {
        ++calls;
        return false;
    });
    ASSERT_FALSE(stopped);
    EXPECT_EQ(calls, 1u);
    EXPECT_EQ(stopped.error().kind(), IoErrorKind::Other);
    EXPECT_EQ(stopped.error().to_string(), "listing stopped");
}

TEST(DaemonIndexClient, ListingRefusedWithoutADaemonOrForAnotherVolume)
{
    auto daemon = std::make_shared<FakeDaemonClient>();
    auto const step = [](std::span<Listed const>) {
        ADD_FAILURE() << "no batch";
        return true;
    };
    for (auto const& [client, volume] : { std::pair { DaemonIndexClient(daemon, { "C:\\" }), "D:\\" },
             std::pair { DaemonIndexClient(daemon, { "C:\\" }), "C:\\Users" },
             std::pair { DaemonIndexClient(nullptr, { "C:\\" }), "C:\\" } }) {
        SCOPED_TRACE(volume);
        auto const refused = DaemonIndexClient(client).list(volume, step);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind(), IoErrorKind::Unsupported);
    }
    EXPECT_TRUE(daemon->listed.empty());
}

TEST(DaemonIndexClient, ListingErrorsAsTheBuildReadsThem)
{
    struct {
        char const* name;
        Error error;
        IoErrorKind kind;
        std::optional<uint32_t> os_code;
        std::string text; // empty: the system's text, not checked
    } const cases[] = {
        // The daemon could not read the volume: the build walks it without a warning.
        { "daemon's refusal", Error::from_kind(ErrorKind::Unsupported, "not NTFS: Function not supported"),
            IoErrorKind::Unsupported, {}, "not NTFS: Function not supported" },
        { "broken pipe", Error::from_win32(ERROR_BROKEN_PIPE, "ReadFile"), IoErrorKind::Uncategorized,
            ERROR_BROKEN_PIPE, "" },
        { "access denied", Error::from_win32(ERROR_ACCESS_DENIED, "CreateFileW"), IoErrorKind::PermissionDenied,
            ERROR_ACCESS_DENIED, "" },
        { "no daemon", Error::from_kind(ErrorKind::Other, unavailable_text), IoErrorKind::Other, {},
            std::string(unavailable_text) },
        { "silent daemon", Error::from_kind(ErrorKind::TimedOut, "index service timed out"), IoErrorKind::Other, {},
            "index service timed out" },
        { "stopped", Error::from_kind(ErrorKind::Cancelled, ""), IoErrorKind::Other, {}, "listing stopped" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const error = listing_error(c.error);
        EXPECT_EQ(error.kind(), c.kind);
        EXPECT_EQ(error.win32_code(), c.os_code);
        if (!c.text.empty()) {
            EXPECT_EQ(error.to_string(), c.text);
        }
    }
}

TEST(DaemonIndexClient, FollowPassesEventsAndErrorsThrough)
{
    auto daemon = std::make_shared<FakeDaemonClient>();
    DaemonIndexClient client(daemon, { "C:\\" });
    std::vector<FollowEvent> seen;
    auto handle = client.follow("C:\\", Cursor { 7, 30 }, [&](FollowEvent event) { seen.push_back(std::move(event)); });
    ASSERT_TRUE(handle) << handle.error().to_string();
    EXPECT_TRUE(*handle);
    ASSERT_EQ(daemon->followed.size(), 1u);
    EXPECT_EQ(daemon->followed[0], (std::pair { std::string("C:\\"), Cursor { 7, 30 } }));

    std::vector<FollowEvent> const events
        = { { FollowEvent::Changes { { { "C:\\a.txt", false }, { "C:\\moved", true } }, Cursor { 7, 44 } } },
              { FollowEvent::CaughtUp {} }, { FollowEvent::Lost {} }, { FollowEvent::Gone {} } };
    for (auto const& event : events)
        daemon->callbacks.at(0)(event);
    EXPECT_EQ(seen, events);

    daemon->follow_failure = Error::from_kind(ErrorKind::Other, unavailable_text);
    auto const failed = client.follow("C:\\", Cursor { 7, 44 }, [](FollowEvent) { ADD_FAILURE() << "no events"; });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), *daemon->follow_failure);

    auto const without = DaemonIndexClient(nullptr, { "C:\\" }).follow("C:\\", Cursor { 1, 1 }, [](FollowEvent) {});
    ASSERT_FALSE(without);
    EXPECT_EQ(without.error().context(), unavailable_text);
}

// The service against real pipes from here on.

// A drive letter nothing is mounted on, so that no test lists a real volume.
std::string unused_drive_root()
{
    DWORD const drives = GetLogicalDrives();
    for (int letter = 'Q'; letter <= 'Y'; ++letter)
        if (!(drives & (1u << (letter - 'A'))))
            return std::string(1, static_cast<char>(letter)) + ":\\";
    return "Y:\\";
}

// Waits for what another thread does, with a limit only a hang reaches.
bool eventually(std::function<bool()> const& done)
{
    auto const limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

using test::FakeDaemon;
using test::unique_pipe_name;

class NoFiles final : public test::FileSystemStub { };

IndexServiceOwner service_over(std::string const& pipe, std::string const& root, std::function<void()> notifier = {})
{
    IndexServiceConfig config;
    config.change_notifier = std::move(notifier);
    config.roots = { root };
    config.file_system = std::make_shared<NoFiles>();
    config.daemon_client
        = std::make_shared<DaemonIndexClient>(std::make_shared<PipeDaemonClient>(pipe, false), config.roots);
    return IndexServiceOwner(IndexService::create(std::move(config)));
}

std::set<std::string> indexed_paths(IndexService& service)
{
    std::set<std::string> paths;
    auto const index = service.search().current_index.current();
    if (index)
        for (uint32_t entry = 0; entry < index->entry_count(); ++entry)
            paths.insert(core::index::entry_path(*index, entry));
    return paths;
}

TEST(DaemonIndexClientPipe, AListingReachesTheBuild)
{
    std::string const root = unused_drive_root();
    FakeDaemon daemon({ .replies = { reply::Listing { { item(listed_in_root, "docs", 0x10), item(0, "a.txt") } },
                            reply::Listing { { item(0, "b.txt") } }, reply::ListDone {} } });
    auto owner = service_over(daemon.name(), root);
    owner.service()->rebuild({ RebuildReason::NoSavedIndex, 0 });
    EXPECT_EQ(indexed_paths(*owner.service()),
        (std::set<std::string> { root, root + "docs", root + "docs\\a.txt", root + "docs\\b.txt" }));
    EXPECT_TRUE(eventually([&] { return daemon.client_left(); }));
}

TEST(DaemonIndexClientPipe, GoneReachesTheJournalFollower)
{
    std::string const root = unused_drive_root();
    test::LogCapture log;
    FakeDaemon daemon({ .replies = { reply::CaughtUp {} }, .hang_up = true });
    std::atomic<int> notices { 0 };
    auto owner = service_over(daemon.name(), root, [&] { ++notices; });
    auto const& service = owner.service();
    auto const client
        = IndexServiceTestAccess::index_client(*service).with_locked([](auto const& client) { return client; });
    auto follow = service->follow_volume(*client, 0, Cursor { 3, 4 });
    ASSERT_TRUE(follow) << follow.error().to_string();

    std::string const gone = "global search: index service gone while following " + root;
    EXPECT_TRUE(eventually([&] { return !log.starting_with(gone).empty(); }));
    // Caught up first (the service was told), then no longer current once the daemon went.
    EXPECT_EQ(notices.load(), 1);
    EXPECT_EQ(service->caught_up_count(), 0u);
    EXPECT_EQ(IndexServiceTestAccess::caught_up(*service).with_locked([](auto const& flags) { return flags; }),
        std::vector<bool> { false });
}

TEST(DaemonIndexClientPipe, DroppedFollowsLetTheDaemonGo)
{
    FakeDaemon daemon({ .replies = { reply::CaughtUp {} } });
    auto owner = service_over(daemon.name(), unused_drive_root());
    auto const& service = owner.service();
    auto const client
        = IndexServiceTestAccess::index_client(*service).with_locked([](auto const& client) { return client; });
    auto follow = service->follow_volume(*client, 0, Cursor { 3, 4 });
    ASSERT_TRUE(follow) << follow.error().to_string();
    IndexServiceTestAccess::follows(*service).with_locked(
        [&](std::vector<FollowHandle>& follows) { follows.push_back(std::move(*follow)); });
    ASSERT_TRUE(eventually([&] { return service->caught_up_count() == 1; }));

    // Stopping the service drops its follows, and with them the pipe.
    owner.close();
    EXPECT_TRUE(eventually([&] { return daemon.client_left(); }));
}

// The daemon's own server refuses a volume it cannot read, and has no journal at a made-up
// position: the build walks the root, and the follower takes the loss for a journal gap.
TEST(DaemonIndexClientPipe, TheDaemonsRefusalsReachTheService)
{
    auto const own = current_user_sid();
    ASSERT_TRUE(own);
    std::string const pipe = unique_pipe_name();
    auto const server = new_index_server({ { *own }, pipe, std::nullopt, true });
    Result<void> served;
    auto thread = VUMO_MUST(Thread::spawn("test-indexd", [&](std::stop_token) { served = serve_index_pipe(server); }));

    std::string const root = unused_drive_root();
    auto owner = service_over(pipe, root);
    auto const& service = owner.service();
    auto const client
        = IndexServiceTestAccess::index_client(*service).with_locked([](auto const& client) { return client; });
    auto const listed
        = core::index_service::list_index_root(client, root, [](std::span<Listed const>) { return true; });
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().kind(), IoErrorKind::Unsupported);
    EXPECT_FALSE(listed.error().to_string().empty());

    auto follow = service->follow_volume(*client, 0, Cursor { 1, 1 });
    ASSERT_TRUE(follow) << follow.error().to_string();
    EXPECT_TRUE(eventually([&] {
        return IndexServiceTestAccess::pending_rebuild(*service).with_locked(
            [](auto const& pending) { return pending && pending->request.reason == RebuildReason::JournalGap; });
    }));

    owner.close();
    server->request_stop();
    thread = {};
    EXPECT_TRUE(served);
}

} // namespace
} // namespace vumo::indexd
