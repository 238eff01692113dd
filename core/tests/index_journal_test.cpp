#include "core/index_service/journal.h"
#include "core/tests/index_service_access.h"
#include "core/tests/index_service_fakes.h"
#include "platform/testing/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace vumo::core::index_service {
namespace {

using namespace std::chrono_literals;
using test::FakeIndexClient;
using test::FakeServiceClock;
using test::ServiceFiles;

struct Fixture {
    explicit Fixture(bool skip_build_folders = true, std::vector<std::string> excluded = {})
    {
        IndexServiceConfig config;
        config.roots = { "C:\\", "D:\\" };
        config.excluded_folders = std::move(excluded);
        config.skip_build_folders = skip_build_folders;
        config.file_system = files;
        config.clock = clock;
        config.daemon_client = client;
        config.change_notifier = [this] { ++notices; };
        config.thread_hook = [this] { ++hooked; };
        owner = IndexServiceOwner(IndexService::create(std::move(config)));
        // Past the start: a rebuild request would otherwise only be queued.
        IndexServiceTestAccess::rebuilding(service()).store(false);
    }
    IndexService& service() const { return *owner.service(); }
    JournalFollower follower(size_t volume) const { return JournalFollower { owner.service(), volume }; }

    // Spawns are recorded; the names in `refused` fail.
    void record_spawns(std::vector<std::string> refused = {})
    {
        IndexServiceTestAccess::threads(service()).set_spawner(
            [this, refused](std::string name, Thread::Body body) -> Result<Thread> {
                spawned.with_locked([&](auto& names) { names.push_back(name); });
                if (std::ranges::find(refused, name) != refused.end())
                    return std::unexpected(Error::from_kind(ErrorKind::Other, "refused"));
                return Thread::spawn(std::move(name), std::move(body));
            });
    }
    std::vector<std::string> spawned_names() const
    {
        return spawned.with_locked([](auto const& names) { return names; });
    }
    std::vector<std::string> pending_paths() const
    {
        return IndexServiceTestAccess::pending_changes(service()).with_locked([](auto const& pending) {
            std::vector<std::string> paths;
            for (auto const& change : pending)
                paths.push_back(change.path);
            return paths;
        });
    }
    std::map<std::string, uint64_t> dirty() const
    {
        return IndexServiceTestAccess::dirty_folders(service()).with_locked([](DirtyFolders const& dirty) {
            return std::map<std::string, uint64_t>(dirty.marks.begin(), dirty.marks.end());
        });
    }
    std::optional<PendingRebuild> pending_rebuild() const
    {
        return IndexServiceTestAccess::pending_rebuild(service()).with_locked(
            [](auto const& pending) { return pending; });
    }

    std::shared_ptr<ServiceFiles> files = std::make_shared<ServiceFiles>();
    std::shared_ptr<FakeServiceClock> clock = std::make_shared<FakeServiceClock>();
    std::shared_ptr<FakeIndexClient> client = std::make_shared<FakeIndexClient>();
    std::atomic<int> notices { 0 };
    std::atomic<int> hooked { 0 }; // threads that ran the service's thread hook
    Locked<std::vector<std::string>> spawned;
    IndexServiceOwner owner;
};

FollowEvent changes(std::vector<std::string> const& paths, index::Cursor cursor = { 7, 100 })
{
    FollowEvent::Changes batch;
    for (auto const& path : paths)
        batch.changes.push_back({ path, false });
    batch.cursor = cursor;
    return { batch };
}

TEST(IndexJournal, BatchesAreSortedIntoPendingChangesAndFolderMarks)
{
    struct {
        char const* name;
        bool skip_build_folders;
        std::vector<std::string> excluded;
        std::vector<std::string> with_cargo; // folders holding Cargo.toml
        std::vector<std::string> batch;
        std::vector<std::string> pending;
        std::map<std::string, uint64_t> marks;
    } const cases[] = {
        { "consecutive changes in one build folder mark it once per run", true, {}, {},
            { "C:\\src\\node_modules\\a\\x.js", "C:\\src\\node_modules\\b.js", "C:\\src\\y.txt",
                "C:\\src\\Node_Modules\\c.js", "C:\\src\\.git\\HEAD", "C:\\src\\node_modules\\d.js" },
            { "C:\\src\\y.txt" }, { { "c:\\src\\node_modules", 3 }, { "c:\\src\\.git", 2 } } },
        { "a build folder itself is a pending change", true, {}, {}, { "C:\\src\\node_modules" },
            { "C:\\src\\node_modules" }, {} },
        { "target beside Cargo.toml, in any case", true, {}, { "C:\\src\\app\\Cargo.toml" },
            { "C:\\src\\app\\Target\\debug\\x.exe" }, {}, { { "c:\\src\\app\\target", 1 } } },
        { "target without Cargo.toml is an ordinary folder", true, {}, {}, { "C:\\src\\app\\target\\debug\\x.exe" },
            { "C:\\src\\app\\target\\debug\\x.exe" }, {} },
        { "build folders count only when skipped", false, {}, {}, { "C:\\src\\node_modules\\b.js" },
            { "C:\\src\\node_modules\\b.js" }, {} },
        { "below an excluded folder, but not the folder itself", false, { "C:\\Data" }, {},
            { "C:\\data\\a.txt", "C:\\Data" }, { "C:\\Data" }, { { "c:\\data", 1 } } },
        { "outside the roots and inside system folders dropped", true, {}, {},
            { "E:\\x.txt", "C:\\$Recycle.Bin\\S-1\\x", "D:\\System Volume Information\\y", "D:\\ok.txt" },
            { "D:\\ok.txt" }, {} },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.skip_build_folders, c.excluded);
        for (auto const& path : c.with_cargo)
            f.files->add_item(path, test::file_entry("Cargo.toml"));
        f.record_spawns({ "index-update" }); // keeps the changes pending
        f.service().on_follow_event(f.follower(0), changes(c.batch));
        EXPECT_EQ(f.pending_paths(), c.pending);
        auto marks = f.dirty();
        // Marks number the changes: only the last value of each folder matters here.
        EXPECT_EQ(marks.size(), c.marks.size());
        for (auto const& [key, mark] : c.marks)
            EXPECT_EQ(marks[key], mark) << key;
        // The folder size cache learns of the same folders.
        f.service().folder_sizes().with_locked([&](index::FolderSizeCache const& cache) {
            EXPECT_EQ(cache.change_stamps.size(), c.marks.size());
            for (auto const& [key, mark] : c.marks)
                EXPECT_TRUE(cache.change_stamps.contains(key)) << key;
        });
        EXPECT_EQ(
            IndexServiceTestAccess::cursors(f.service()).with_locked([](auto const& cursors) { return cursors[0]; }),
            std::optional(index::Cursor { 7, 100 }));
    }
}

TEST(IndexJournal, CargoManifestIsAskedOncePerFolder)
{
    Fixture f;
    f.record_spawns({ "index-update" });
    f.service().on_follow_event(f.follower(0),
        changes({ "C:\\app\\target\\a", "C:\\app\\target\\b\\c", "C:\\app\\TARGET\\d", "C:\\other\\target\\e" }));
    auto const stats = f.files->stats();
    EXPECT_EQ(std::ranges::count(stats, std::string("C:\\app\\Cargo.toml")), 1);
    EXPECT_EQ(std::ranges::count(stats, std::string("C:\\other\\Cargo.toml")), 1);
}

TEST(IndexJournal, PendingChangesReachTheOverlayOnTheUpdateThread)
{
    Fixture f;
    f.files->add_item("C:\\docs\\new.txt", test::file_entry("new.txt", 42));
    f.files->add_item("C:\\docs\\locked.txt", std::unexpected(IoError::from_os_code(5)));
    f.record_spawns();
    f.service().on_follow_event(
        f.follower(0), changes({ "C:\\docs\\new.txt", "C:\\docs\\gone.txt", "C:\\docs\\locked.txt" }));
    IndexServiceTestAccess::threads(f.service()).join_all();

    EXPECT_EQ(f.spawned_names(), std::vector<std::string> { "index-update" });
    EXPECT_EQ(f.hooked.load(), 1);
    EXPECT_FALSE(IndexServiceTestAccess::update_scheduled(f.service()).load());
    EXPECT_TRUE(f.pending_paths().empty());
    f.service().search().overlay.with_locked([](index::IndexOverlay const& overlay) {
        ASSERT_EQ(overlay.upserts.size(), 1u);
        EXPECT_EQ(overlay.upserts.begin()->second.meta.size, 42u);
        EXPECT_FALSE(index::is_removed(overlay, "C:\\docs\\new.txt"));
        EXPECT_TRUE(index::is_removed(overlay, "C:\\docs\\gone.txt"));
        // A path that could not be looked at is left as the index has it.
        EXPECT_FALSE(index::is_removed(overlay, "C:\\docs\\locked.txt"));
        EXPECT_EQ(overlay.removals.size(), 1u);
    });
}

TEST(IndexJournal, UpdateLoopEnds)
{
    Fixture f;
    IndexServiceTestAccess::update_scheduled(f.service()).store(true);
    f.service().run_update_passes();
    EXPECT_FALSE(IndexServiceTestAccess::update_scheduled(f.service()).load());

    // A stopping service drops the rest of its batch and leaves the flag for nobody to clear.
    IndexServiceTestAccess::update_scheduled(f.service()).store(true);
    f.files->add_item("C:\\a.txt", test::file_entry("a.txt"));
    IndexServiceTestAccess::pending_changes(f.service()).with_locked([](auto& pending) {
        pending.push_back({ "C:\\a.txt", false });
    });
    IndexServiceTestAccess::stopping(f.service()).store(true);
    f.service().run_update_passes();
    EXPECT_TRUE(IndexServiceTestAccess::update_scheduled(f.service()).load());
    EXPECT_TRUE(f.service().search().overlay.with_locked([](auto const& overlay) { return overlay.upserts.empty(); }));
}

TEST(IndexJournal, EmptyBatchRecordsItsCursorAndStartsOneUpdateThread)
{
    Fixture f;
    f.record_spawns({ "index-update" });
    IndexServiceTestAccess::update_scheduled(f.service()).store(true); // one is running already
    f.service().on_follow_event(f.follower(1), changes({}, { 3, 9 }));
    EXPECT_TRUE(f.spawned_names().empty());

    IndexServiceTestAccess::update_scheduled(f.service()).store(false);
    test::LogCapture log;
    f.service().on_follow_event(f.follower(1), changes({}, { 3, 10 }));
    EXPECT_EQ(f.spawned_names(), std::vector<std::string> { "index-update" });
    EXPECT_EQ(log.starting_with("failed to spawn thread index-update: ").size(), 1u);
    // A refused start leaves the next batch free to try again.
    EXPECT_FALSE(IndexServiceTestAccess::update_scheduled(f.service()).load());
    EXPECT_EQ(IndexServiceTestAccess::cursors(f.service()).with_locked([](auto const& cursors) { return cursors[1]; }),
        std::optional(index::Cursor { 3, 10 }));
}

TEST(IndexJournal, TooManyPendingChangesBecomeARebuild)
{
    for (size_t const before : { size_t { 99'998 }, size_t { 99'999 } }) {
        SCOPED_TRACE(before);
        Fixture f;
        f.record_spawns({ "index-update" });
        IndexServiceTestAccess::rebuilding(f.service()).store(true); // the request is then queued, due now
        IndexServiceTestAccess::pending_changes(f.service()).with_locked([&](auto& pending) {
            pending.resize(before, { "C:\\x", false });
        });
        f.service().on_follow_event(f.follower(0), changes({ "C:\\a", "C:\\b" }, { 1, 2 }));
        size_t const total = before + 2;
        if (total > 100'000) {
            EXPECT_TRUE(f.pending_paths().empty());
            auto const rebuild = f.pending_rebuild();
            ASSERT_TRUE(rebuild);
            EXPECT_EQ(rebuild_request_text(rebuild->request), "100001 changes at once");
            EXPECT_TRUE(f.spawned_names().empty());
        } else {
            EXPECT_EQ(f.pending_paths().size(), 100'000u);
            EXPECT_FALSE(f.pending_rebuild());
            EXPECT_EQ(f.spawned_names(), std::vector<std::string> { "index-update" });
        }
        // The cursor is recorded either way.
        EXPECT_EQ(
            IndexServiceTestAccess::cursors(f.service()).with_locked([](auto const& cursors) { return cursors[0]; }),
            std::optional(index::Cursor { 1, 2 }));
    }
}

TEST(IndexJournal, CaughtUpIsCountedOncePerTransition)
{
    Fixture f;
    auto const c = f.follower(1);
    f.service().on_follow_event(c, { FollowEvent::CaughtUp {} });
    f.service().on_follow_event(c, { FollowEvent::CaughtUp {} });
    EXPECT_EQ(f.service().caught_up_count(), 1u);
    EXPECT_EQ(f.notices.load(), 1);
    EXPECT_TRUE(IndexServiceTestAccess::caught_up(f.service()).with_locked([](auto const& flags) { return flags[1]; }));

    test::LogCapture log;
    f.service().on_follow_event(c, { FollowEvent::Lost {} });
    f.service().on_follow_event(c, { FollowEvent::Lost {} });
    EXPECT_EQ(f.service().caught_up_count(), 0u);
    EXPECT_FALSE(
        IndexServiceTestAccess::caught_up(f.service()).with_locked([](auto const& flags) { return flags[1]; }));
    EXPECT_EQ(log.starting_with("global search: journal gap on D:\\").size(), 2u);
    auto const rebuild = f.pending_rebuild();
    ASSERT_TRUE(rebuild);
    EXPECT_EQ(rebuild->request.reason, RebuildReason::JournalGap);
    // The first gap's 5 s stays: the second asked for a later time.
    EXPECT_EQ(rebuild->due, f.clock->now() + 5s);
}

TEST(IndexJournal, EventsAfterStopAreDropped)
{
    Fixture f;
    IndexServiceTestAccess::stopping(f.service()).store(true);
    f.service().on_follow_event(f.follower(0), changes({ "C:\\a" }));
    f.service().on_follow_event(f.follower(0), { FollowEvent::CaughtUp {} });
    EXPECT_TRUE(f.pending_paths().empty());
    EXPECT_EQ(f.service().caught_up_count(), 0u);
    EXPECT_FALSE(
        IndexServiceTestAccess::cursors(f.service()).with_locked([](auto const& cursors) { return cursors[0]; }));
}

TEST(IndexJournal, GoneFollowsAgainFromTheSavedCursor)
{
    struct {
        char const* name;
        int failures;
        bool cursor;
        bool rebuilding;
        std::vector<std::chrono::seconds> waits;
        size_t follows; // follow calls made
        bool gap;
    } const cases[] = {
        { "back on the third try", 2, true, false, { 1s, 2s, 4s }, 3, false },
        { "never back", 6, true, false, { 1s, 2s, 4s, 8s, 15s, 30s }, 6, true },
        { "no saved cursor", 0, false, false, { 1s }, 0, true },
        { "a rebuild runs", 0, true, true, { 1s }, 0, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        for (int i = 0; i < c.failures; ++i)
            f.client->follow_failures.push_back(Error::from_kind(ErrorKind::Other, "pipe closed"));
        if (c.cursor)
            IndexServiceTestAccess::cursors(f.service()).with_locked([](auto& cursors) {
                cursors[1] = index::Cursor { 5, 77 };
            });
        IndexServiceTestAccess::rebuilding(f.service()).store(c.rebuilding);
        test::LogCapture log;
        f.service().on_follow_event(f.follower(1), { FollowEvent::Gone {} });
        IndexServiceTestAccess::threads(f.service()).join_all();

        EXPECT_EQ(log.starting_with("global search: index service gone while following D:\\").size(), 1u);
        std::vector<std::chrono::steady_clock::duration> expected(c.waits.begin(), c.waits.end());
        EXPECT_EQ(f.clock->waits(), expected);
        auto const follows = f.client->follows();
        ASSERT_EQ(follows.size(), c.follows);
        for (auto const& call : follows) {
            EXPECT_EQ(call.root, "D:\\");
            EXPECT_EQ(call.cursor, (index::Cursor { 5, 77 }));
        }
        EXPECT_EQ(log.starting_with("global search: index service not back yet: pipe closed").size(),
            static_cast<size_t>(c.failures));
        size_t const kept
            = IndexServiceTestAccess::follows(f.service()).with_locked([](auto const& list) { return list.size(); });
        EXPECT_EQ(kept, c.follows > static_cast<size_t>(c.failures) ? 1u : 0u);
        EXPECT_EQ(f.pending_rebuild().has_value(), c.gap);
    }
}

TEST(IndexJournal, GoneWithoutARefollowThreadIsAGap)
{
    Fixture f;
    f.record_spawns({ "vumo-index-refollow" });
    f.service().on_follow_event(f.follower(0), { FollowEvent::Gone {} });
    EXPECT_EQ(f.spawned_names(), std::vector<std::string> { "vumo-index-refollow" });
    ASSERT_TRUE(f.pending_rebuild());
    EXPECT_EQ(f.pending_rebuild()->request.reason, RebuildReason::JournalGap);
}

TEST(IndexJournal, AFollowCallbackFeedsTheService)
{
    Fixture f;
    f.record_spawns({ "index-update" });
    auto handle = f.service().follow_volume(*f.client, 1, { 4, 40 });
    ASSERT_TRUE(handle);
    ASSERT_EQ(f.client->follows().size(), 1u);
    EXPECT_EQ(f.client->follows()[0].root, "D:\\");
    f.client->callback(0)(changes({ "D:\\a.txt" }, { 4, 41 }));
    EXPECT_EQ(f.pending_paths(), std::vector<std::string> { "D:\\a.txt" });
    EXPECT_EQ(IndexServiceTestAccess::cursors(f.service()).with_locked([](auto const& cursors) { return cursors[1]; }),
        std::optional(index::Cursor { 4, 41 }));

    auto const followed = [&] {
        return f.service().readiness().root_follow_states.with_locked(
            [](auto const& states) { return states.size() > 1 ? states[1] : uint8_t { 0 }; });
    };
    EXPECT_EQ(followed(), 1);
    f.client->callback(0)({ FollowEvent::Lost {} });
    EXPECT_EQ(followed(), 0);

    // A follow that ends before its call returns leaves the root unfollowed.
    f.client->event_during_follow = FollowEvent { FollowEvent::Gone {} };
    auto const ended = f.service().follow_volume(*f.client, 1, { 4, 41 });
    ASSERT_TRUE(ended);
    EXPECT_EQ(followed(), 0);
    // A refused follow too.
    f.client->follow_failures.push_back(Error::from_kind(ErrorKind::Other, "refused"));
    EXPECT_FALSE(f.service().follow_volume(*f.client, 1, { 4, 41 }));
    EXPECT_EQ(followed(), 0);
}

TEST(IndexJournal, IndexAge)
{
    Fixture f;
    EXPECT_FALSE(f.service().index_age());
    auto const now = f.clock->system_now();
    auto const seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    struct {
        uint64_t generation;
        std::chrono::system_clock::duration age;
    } const cases[] = {
        { static_cast<uint64_t>(seconds - 3600), 3600s }, { static_cast<uint64_t>(seconds), 0s },
        { static_cast<uint64_t>(seconds + 10), 0s }, // stamped later than the clock
        { UINT64_MAX, 0s }, // too far ahead for the clock's type
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.generation);
        index::GlobalIndex index;
        index.generation = c.generation;
        index::install_index(f.service().search().current_index, std::move(index));
        EXPECT_EQ(f.service().index_age(), std::optional(c.age));
    }
}

TEST(IndexJournal, PathsOutsideKeys)
{
    std::map<std::string, int> const folders { { "C:\\a", 0 }, { "C:\\B", 0 }, { "C:\\c", 0 } };
    std::unordered_set<std::string> const keys { "c:\\b" };
    auto it = folders.begin();
    std::vector<std::string> found;
    while (auto path = next_path_outside_keys(it, folders.end(), keys))
        found.push_back(*path);
    EXPECT_EQ(found, (std::vector<std::string> { "C:\\a", "C:\\c" }));
}

} // namespace
} // namespace vumo::core::index_service
