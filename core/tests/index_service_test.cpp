#include "core/index/overlay.h"
#include "core/index_service/service.h"
#include "core/tests/index_by_path.h"
#include "core/tests/index_service_access.h"
#include "core/tests/index_service_fakes.h"
#include "platform/testing/log_capture.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace vumo::core::index_service {
namespace {

using namespace std::chrono_literals;
using test::FakeIndexClient;
using test::FakeServiceClock;
using test::ServiceFiles;

bool exists(std::string const& path)
{
    return std::filesystem::exists(std::filesystem::path(to_wide_nul(path).c_str()));
}

struct Fixture {
    explicit Fixture(std::optional<std::string> index_path = std::nullopt, ResourceGate gate = {})
    {
        files->add_folder("C:\\", { test::folder_entry("docs"), test::file_entry("boot.ini", 5) });
        files->add_folder("C:\\docs", { test::file_entry("a.txt", 10), test::file_entry("b.txt", 20) });
        owner = IndexServiceOwner(IndexService::create(config(std::move(index_path), std::move(gate))));
    }
    IndexServiceConfig config(std::optional<std::string> index_path, ResourceGate gate)
    {
        IndexServiceConfig made;
        made.roots = { "C:\\" };
        made.index_path = std::move(index_path);
        made.file_system = files;
        made.clock = clock;
        made.resource_gate = std::move(gate);
        made.change_notifier = [this] {
            {
                std::lock_guard lock(notice_mutex);
                ++notices;
            }
            noticed.notify_all();
        };
        return made;
    }
    IndexService& service() const { return *owner.service(); }
    std::shared_ptr<IndexService> const& shared() const { return owner.service(); }
    std::optional<PendingRebuild> pending_rebuild() const
    {
        return IndexServiceTestAccess::pending_rebuild(service()).with_locked(
            [](auto const& pending) { return pending; });
    }
    std::map<std::string, index::indexed::Seen> indexed() const
    {
        auto const current = service().search().current_index.current();
        return current ? index::indexed::by_path(*current) : std::map<std::string, index::indexed::Seen> {};
    }

    std::shared_ptr<ServiceFiles> files = std::make_shared<ServiceFiles>();
    std::shared_ptr<FakeServiceClock> clock = std::make_shared<FakeServiceClock>();
    // Waits for the start thread to install an index.
    void wait_for_index()
    {
        std::unique_lock lock(notice_mutex);
        noticed.wait(lock, [&] { return service().search().current_index.current() != nullptr; });
    }

    std::mutex notice_mutex;
    std::condition_variable noticed;
    std::atomic<int> notices { 0 };
    IndexServiceOwner owner;
};

TEST(IndexService, RebuildReasonTexts)
{
    struct {
        RebuildRequest request;
        char const* text;
    } const cases[] = {
        { { RebuildReason::NoSavedIndex, 0 }, "no saved index" },
        { { RebuildReason::JournalMismatch, 0 }, "journal doesn't match the saved index" },
        { { RebuildReason::ChangesSinceBuild, 123456 }, "123456 changes since the last build" },
        { { RebuildReason::ChangesAtOnce, 100001 }, "100001 changes at once" },
        { { RebuildReason::LargeMoveIn, 50000 }, "moved-in folder with over 50000 items" },
        { { RebuildReason::CatchingUp, 0 }, "catching up on changes made while closed" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(rebuild_request_text(c.request), c.text);
}

TEST(IndexService, IndexedPaths)
{
    std::vector<std::string> const roots { "C:\\", "\\\\nas\\share" };
    struct {
        char const* path;
        bool indexed;
    } const cases[] = {
        { "C:\\Users\\a.txt", true },
        { "c:/users/a.txt", true },
        { "C:\\", true },
        { "D:\\a.txt", false },
        { "C:\\$RECYCLE.BIN\\S-1-5\\a.txt", false },
        { "\\\\nas\\share\\#recycle\\x", false },
        { "\\\\nas\\share\\docs\\x", true },
        { "\\\\nas\\other\\x", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(is_indexed_path(roots, c.path), c.indexed);
    }
}

TEST(IndexService, RootListingGoesToTheDaemonVolume)
{
    auto client = std::make_shared<FakeIndexClient>();
    client->volume_roots = { "C:\\", "E:\\" };
    client->listing = { { index::Listed::in_root, "x.txt", 0x20, 3, 0, false } };
    size_t delivered = 0;
    index::ListingBatchStep const step = [&](std::span<index::Listed const> batch) {
        delivered += batch.size();
        return true;
    };

    EXPECT_TRUE(list_index_root(client, "e:/", step));
    EXPECT_EQ(client->listed(), std::vector<std::string> { "E:\\" });
    EXPECT_EQ(delivered, 1u);

    for (auto const& [who, root] :
        { std::pair { client, "D:\\" }, std::pair { std::shared_ptr<FakeIndexClient>(), "C:\\" } }) {
        auto const refused = list_index_root(who, root, step);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind(), IoErrorKind::Unsupported);
    }
    EXPECT_EQ(client->listed().size(), 1u);
}

TEST(IndexService, RebuildRequestsWhileOneRunsWait)
{
    Fixture f;
    test::LogCapture log;
    IndexServiceTestAccess::rebuilding(f.service()).store(true);
    auto const now = f.clock->now();
    f.service().schedule_rebuild({ RebuildReason::JournalGap, 0 }, now + 10min);
    f.service().start_rebuild({ RebuildReason::Requested, 0 });
    ASSERT_TRUE(f.pending_rebuild());
    EXPECT_EQ(f.pending_rebuild()->request.reason, RebuildReason::Requested);
    EXPECT_EQ(f.pending_rebuild()->due, now);
    EXPECT_EQ(log.starting_with("global search: already rebuilding, requested follows").size(), 1u);

    // A later or equally early request is dropped.
    f.service().start_rebuild({ RebuildReason::ChangesAtOnce, 5 });
    EXPECT_EQ(f.pending_rebuild()->request.reason, RebuildReason::Requested);

    IndexServiceTestAccess::stopping(f.service()).store(true);
    IndexServiceTestAccess::pending_rebuild(f.service()).with_locked([](auto& pending) { pending.reset(); });
    f.service().start_rebuild({ RebuildReason::Requested, 0 });
    EXPECT_FALSE(f.pending_rebuild());
}

TEST(IndexService, JournalGapDelays)
{
    struct {
        size_t earlier;
        std::chrono::seconds delay;
    } const cases[]
        = { { 0, 5s }, { 1, 120s }, { 2, 240s }, { 4, 960s }, { 5, 1800s }, { 17, 1800s }, { 1000, 1800s } };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.earlier);
        EXPECT_EQ(journal_gap_delay(c.earlier), c.delay);
    }
}

TEST(IndexService, RepeatedJournalGapsPutTheRebuildOff)
{
    Fixture f;
    test::LogCapture log;
    auto const due = [&] { return f.pending_rebuild()->due - f.clock->now(); };
    f.service().note_journal_gap();
    EXPECT_EQ(due(), 5s);
    EXPECT_TRUE(log.starting_with("global search: journal gap again").empty());

    // Each gap within the hour doubles the wait; the slot keeps the earliest time asked for.
    IndexServiceTestAccess::pending_rebuild(f.service()).with_locked([](auto& pending) { pending.reset(); });
    f.clock->advance(10min);
    f.service().note_journal_gap();
    EXPECT_EQ(due(), 120s);
    IndexServiceTestAccess::pending_rebuild(f.service()).with_locked([](auto& pending) { pending.reset(); });
    f.clock->advance(10min);
    f.service().note_journal_gap();
    EXPECT_EQ(due(), 240s);
    EXPECT_EQ(
        log.starting_with("global search: journal gap again (2 in the last hour), rebuilding in 240 s").size(), 1u);

    // Gaps an hour old or more are forgotten: of the three, the last alone still counts.
    IndexServiceTestAccess::pending_rebuild(f.service()).with_locked([](auto& pending) { pending.reset(); });
    f.clock->advance(50min);
    f.service().note_journal_gap();
    EXPECT_EQ(due(), 120s);
    f.clock->advance(2h);
    f.service().note_journal_gap();
    EXPECT_EQ(f.pending_rebuild()->request.reason, RebuildReason::JournalGap);
    EXPECT_LT(f.pending_rebuild()->due, f.clock->now()); // the earlier one still stands
}

TEST(IndexService, QueuedRebuildStartsWhenDue)
{
    Fixture f;
    IndexServiceTestAccess::rebuilding(f.service()).store(false);
    std::vector<std::string> spawned;
    IndexServiceTestAccess::threads(f.service()).set_spawner([&](std::string name, Thread::Body) -> Result<Thread> {
        spawned.push_back(name);
        return std::unexpected(Error::from_kind(ErrorKind::Other, "refused"));
    });
    f.service().schedule_rebuild({ RebuildReason::JournalGap, 0 }, f.clock->now() + 5s);
    f.service().start_queued_rebuild();
    EXPECT_TRUE(spawned.empty());
    f.clock->advance(5s);
    test::LogCapture log;
    f.service().start_queued_rebuild();
    EXPECT_EQ(spawned, std::vector<std::string> { "index-build" });
    EXPECT_FALSE(f.pending_rebuild());
    EXPECT_EQ(log.starting_with("failed to spawn thread index-build: ").size(), 1u);
    EXPECT_FALSE(f.service().rebuilding());
}

TEST(IndexService, RebuildWalksSavesAndInstalls)
{
    test::TempDir dir;
    Fixture f(dir.join("index.bin"));
    f.service().search().overlay.with_locked(
        [](index::IndexOverlay& overlay) { index::record_change(overlay, "C:\\docs\\old.txt", std::nullopt); });
    f.service().folder_sizes().with_locked(
        [](index::FolderSizeCache& cache) { index::record_folder_change(cache, "C:\\src\\node_modules"); });
    f.service().readiness().rebuild_stamps.with_locked([](index::RebuildStamps& stamps) {
        stamps.wanted = 7;
        stamps.wanted_valid = true;
    });
    f.service().rebuild({ RebuildReason::NoSavedIndex, 0 });

    auto const seen = f.indexed();
    EXPECT_TRUE(seen.contains("C:\\docs\\b.txt"));
    EXPECT_EQ(seen.at("C:\\boot.ini").size, 5u);
    EXPECT_FALSE(f.service().rebuilding());
    EXPECT_GE(f.notices.load(), 1);
    EXPECT_TRUE(exists(dir.join("index.bin")));
    std::ifstream walked(std::filesystem::path(to_wide_nul(dir.join("index.walked")).c_str()));
    std::stringstream text;
    text << walked.rdbuf();
    EXPECT_EQ(text.str(), "1700000000");
    // Readers of folder sizes and subtrees now see an index current for the root.
    EXPECT_EQ(f.service().readiness().root_index_states.with_locked([](auto const& states) { return states; }),
        std::vector<uint8_t> { 2 });
    EXPECT_EQ(
        f.service().readiness().rebuild_stamps.with_locked([](auto const& stamps) { return stamps.finished; }), 7u);
    EXPECT_TRUE(f.service().folder_sizes().with_locked([](auto const& cache) { return cache.change_stamps.empty(); }));
    // What the overlay held before the build is in the new index.
    f.service().search().overlay.with_locked(
        [](index::IndexOverlay const& overlay) { EXPECT_TRUE(overlay.removals.empty()); });

    // A second rebuild saves to the other file and deletes the one the first was mapped from.
    f.service().rebuild({ RebuildReason::Requested, 0 });
    EXPECT_TRUE(exists(dir.join("index.alt.bin")));
    EXPECT_FALSE(exists(dir.join("index.bin")));
    EXPECT_TRUE(f.indexed().contains("C:\\docs\\a.txt"));
}

TEST(IndexService, ChangesSinceBuildMergeWithoutReadingTheDisk)
{
    Fixture f;
    f.service().rebuild({ RebuildReason::NoSavedIndex, 0 });
    int const listings = f.files->listings();
    f.service().search().overlay.with_locked([](index::IndexOverlay& overlay) {
        index::record_change(overlay, "C:\\docs\\a.txt", std::nullopt);
        index::record_change(overlay, "C:\\docs\\c.txt", index::EntryMeta { 7, 0, 0, false, false, false });
    });
    test::LogCapture log;
    f.service().rebuild({ RebuildReason::ChangesSinceBuild, 2 });
    EXPECT_EQ(f.files->listings(), listings);
    auto const seen = f.indexed();
    EXPECT_FALSE(seen.contains("C:\\docs\\a.txt"));
    EXPECT_EQ(seen.at("C:\\docs\\c.txt").size, 7u);
    EXPECT_EQ(log.starting_with("global search: folded 2 changes into the index of C:\\, no rewalk (").size(), 1u);
    f.service().search().overlay.with_locked([](index::IndexOverlay const& overlay) {
        EXPECT_TRUE(overlay.upserts.empty());
        EXPECT_TRUE(overlay.removals.empty());
    });
}

TEST(IndexService, ChangesSinceBuildWithoutAnIndexBuilds)
{
    Fixture f;
    f.service().rebuild({ RebuildReason::ChangesSinceBuild, 100'001 });
    EXPECT_TRUE(f.indexed().contains("C:\\docs\\a.txt"));
    EXPECT_GT(f.files->listings(), 0);
}

TEST(IndexService, ClosedGateDefersRebuilds)
{
    std::atomic<bool> allowed { false };
    Fixture f(std::nullopt, [&] { return allowed.load(); });
    test::LogCapture log;
    f.service().rebuild({ RebuildReason::JournalGap, 0 });
    f.service().rebuild({ RebuildReason::ChangesAtOnce, 9 });
    EXPECT_EQ(log.starting_with("global search: low memory or power saving, deferring index update (").size(), 1u);
    EXPECT_TRUE(IndexServiceTestAccess::deferral_noted(f.service()).load());
    EXPECT_EQ(
        IndexServiceTestAccess::deferred_reason(f.service()).with_locked([](auto const& reason) { return reason; }),
        std::optional(RebuildRequest { RebuildReason::ChangesAtOnce, 9 }));
    EXPECT_FALSE(f.service().search().current_index.current());
    EXPECT_FALSE(f.service().rebuilding());

    allowed = true;
    f.service().start_queued_rebuild();
    IndexServiceTestAccess::threads(f.service()).join_all();
    EXPECT_TRUE(f.indexed().contains("C:\\docs\\a.txt"));
    EXPECT_FALSE(IndexServiceTestAccess::deferral_noted(f.service()).load());
}

TEST(IndexService, UnlistableRootKeepsTheCurrentIndex)
{
    Fixture f;
    IndexServiceTestAccess::file(f.service()).volumes.push_back("Q:\\");
    test::LogCapture log;
    f.service().rebuild({ RebuildReason::Requested, 0 });
    EXPECT_FALSE(f.service().search().current_index.current());
    EXPECT_EQ(
        log.starting_with("global search: can't list C:\\, Q:\\, keeping the current index (requested)").size(), 1u);
    ASSERT_TRUE(f.pending_rebuild());
    EXPECT_EQ(f.pending_rebuild()->due, f.clock->now() + 600s);
    EXPECT_FALSE(f.service().rebuilding());
}

TEST(IndexService, StartLoadsTheSavedIndexOrBuildsOne)
{
    test::TempDir dir;
    {
        Fixture first(dir.join("index.bin"));
        first.service().start();
        // The start thread stays for its upkeep until the service closes.
        first.wait_for_index();
        EXPECT_TRUE(first.indexed().contains("C:\\docs\\a.txt"));
        EXPECT_EQ(
            IndexServiceTestAccess::file(first.service()).load_failure.with_locked([](auto const& f) { return f; }),
            std::optional(RebuildReason::NoSavedIndex));
    }
    Fixture second(dir.join("index.bin"));
    second.service().start();
    second.wait_for_index();
    EXPECT_TRUE(second.indexed().contains("C:\\docs\\b.txt"));
    EXPECT_EQ(second.files->listings(), 0);
    EXPECT_EQ(second.service().readiness().root_index_states.with_locked([](auto const& states) { return states; }),
        std::vector<uint8_t> { 2 });
    second.owner.close();
    EXPECT_FALSE(second.owner.service());
}

TEST(IndexService, ClosedServiceStartsNoThread)
{
    Fixture f;
    auto service = f.shared();
    f.owner.close();
    EXPECT_TRUE(service->stopping());
    EXPECT_FALSE(IndexServiceTestAccess::threads(*service).spawn("index-update", [] {}));
    IndexServiceTestAccess::rebuilding(*service).store(false);
    service->start_rebuild({ RebuildReason::Requested, 0 });
    EXPECT_FALSE(service->rebuilding());
}

} // namespace
} // namespace vumo::core::index_service
