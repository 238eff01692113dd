#include "core/watch/watch_hub.h"

#include "core/model/item_state.h"
#include "core/tests/watch_fakes.h"
#include "platform/testing/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

using namespace vumo;
using namespace vumo::core;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::FactsFileSystem;
using test::Pane;
using test::PaneLog;

namespace {

Entry file_entry(std::string_view name, uint32_t attributes = 0x20)
{
    return new_entry(name, EntryKind::file(), 10, 1000, attributes);
}

std::set<std::string> names_of(std::vector<Entry> const& entries)
{
    std::set<std::string> names;
    for (auto const& e : entries)
        names.insert(e.name.to_string());
    return names;
}
std::set<std::string> names_of(std::vector<SharedString> const& texts)
{
    std::set<std::string> names;
    for (auto const& t : texts)
        names.insert(t.to_string());
    return names;
}

// Drives a hub loop with a clock of its own; stat threads run at once on the caller's thread,
// and their reports back are dispatched by pump().
class HubDriver {
public:
    static constexpr uint64_t id = 1;
    static constexpr char const* folder = "C:\\w";

    explicit HubDriver(Pane const& pane, bool show_hidden = false, bool stat_threads_start = true)
    {
        auto [tx, rx] = channel<HubCommand>();
        m_receiver = std::move(rx);
        loop = std::make_unique<WatchHubLoop>(
            tx, [stat_threads_start](std::string name, std::move_only_function<void()> body) -> Result<void> {
                if (!stat_threads_start)
                    return Error::from_win32(8, "failed to spawn thread " + name);
                body();
                return {};
            });
        auto entry = std::make_unique<WatchEntry>(WatchEntry {
            .folder_path = folder,
            .last_event = now,
            .context = pane.context(),
            .show_hidden = show_hidden,
        });
        loop->dispatch(HubCommand::add_watch(id, std::move(entry)), now);
    }

    void events(std::vector<FolderChange> changes)
    {
        loop->dispatch(HubCommand::watch_events(id, WatchReport::of_changes(std::move(changes))), now);
        loop->sweep_and_flush(now);
    }
    void overflow()
    {
        loop->dispatch(HubCommand::watch_events(id, WatchReport::overflow()), now);
        loop->sweep_and_flush(now);
    }
    // Moves the clock forward, waking the loop at each due time on the way, as its thread would.
    void advance(Clock::duration by)
    {
        auto const end = now + by;
        while (true) {
            pump();
            auto const wake = loop->wake_time();
            if (!wake || *wake > end)
                break;
            now = std::max(now, *wake);
            loop->sweep_and_flush(now);
        }
        now = end;
        loop->sweep_and_flush(now);
        pump();
    }
    void pump()
    {
        while (auto command = m_receiver.try_recv())
            loop->dispatch(std::move(*command), now);
    }

    static FolderChange upsert(std::string_view name, uint32_t attributes = 0x20)
    {
        return FolderChange::upsert(std::string(folder) + "\\" + std::string(name), file_entry(name, attributes));
    }
    static FolderChange removed(std::string_view name)
    {
        return FolderChange::removed(std::string(folder) + "\\" + std::string(name));
    }
    static FolderChange needs_stat(std::string_view name)
    {
        return FolderChange::needs_stat(std::string(folder) + "\\" + std::string(name));
    }

    Clock::time_point now = Clock::time_point() + 1h;
    std::unique_ptr<WatchHubLoop> loop;

private:
    Receiver<HubCommand> m_receiver;
};

} // namespace

TEST(WatchHub, OneChangeArrivesAfterTheQuietTime)
{
    Pane pane;
    HubDriver hub(pane);
    hub.advance(10ms);
    hub.events({ HubDriver::upsert("new.txt") });
    EXPECT_EQ(hub.loop->wake_time(), hub.now + 120ms);
    hub.advance(119ms);
    EXPECT_TRUE(pane.seen().batches.empty());
    hub.advance(1ms);
    auto const seen = pane.seen();
    ASSERT_EQ(seen.batches.size(), 1u);
    EXPECT_EQ(names_of(seen.batches[0].upserts), std::set<std::string> { "new.txt" });
    EXPECT_TRUE(seen.batches[0].removed.empty());
}

TEST(WatchHub, ChangesEvery100MsArriveEvery500Ms)
{
    Pane pane;
    HubDriver hub(pane);
    std::vector<Clock::duration> arrivals;
    auto const start = hub.now;
    for (int k = 0; k < 20; ++k) {
        hub.events({ HubDriver::upsert("f" + std::to_string(k)) });
        size_t const before = pane.seen().batches.size();
        hub.advance(100ms);
        if (pane.seen().batches.size() > before)
            arrivals.push_back(hub.now - start);
    }
    // Each batch falls due 500 ms after the first change it holds, never 120 ms after a change.
    ASSERT_GE(arrivals.size(), 3u);
    EXPECT_EQ(arrivals[0], 500ms);
    EXPECT_EQ(arrivals[1], 1000ms);
    EXPECT_EQ(arrivals[2], 1500ms);
}

TEST(WatchHub, TheLastChangeOfANameWins)
{
    Pane pane;
    HubDriver hub(pane);
    for (int k = 0; k < 5; ++k) {
        hub.events({ HubDriver::upsert("busy.txt") });
        hub.advance(20ms);
    }
    hub.events({ HubDriver::removed("busy.txt") });
    hub.advance(200ms);
    auto const seen = pane.seen();
    ASSERT_EQ(seen.batches.size(), 1u);
    EXPECT_TRUE(seen.batches[0].upserts.empty());
    EXPECT_EQ(names_of(seen.batches[0].removed), std::set<std::string> { "busy.txt" });
}

TEST(WatchHub, ChangesOutsideTheFolderItselfAreIgnored)
{
    Pane pane;
    HubDriver hub(pane);
    hub.events({ FolderChange::removed("C:\\w\\sub\\deep.txt"), FolderChange::removed("C:\\other\\x"),
        FolderChange::removed("C:\\w") });
    hub.advance(1s);
    EXPECT_TRUE(pane.seen().order.empty());
}

TEST(WatchHub, UpTo512NamesMakeABatchAndMoreMakeARelist)
{
    for (size_t count : { size_t(512), size_t(513) }) {
        SCOPED_TRACE(count);
        Pane pane;
        HubDriver hub(pane);
        std::vector<FolderChange> changes;
        for (size_t k = 0; k < count; ++k)
            changes.push_back(HubDriver::removed("f" + std::to_string(k)));
        hub.events(std::move(changes));
        hub.advance(1s);
        auto const seen = pane.seen();
        if (count == 512) {
            ASSERT_EQ(seen.batches.size(), 1u);
            EXPECT_EQ(seen.batches[0].removed.size(), 512u);
            EXPECT_EQ(seen.relists, 0);
        } else {
            EXPECT_TRUE(seen.batches.empty());
            EXPECT_EQ(seen.relists, 1);
        }
    }
}

TEST(WatchHub, RelistsOfAFolderComeAtMostOnceASecond)
{
    test::LogCapture const log;
    Pane pane;
    HubDriver hub(pane);
    auto const start = hub.now;
    hub.overflow();
    hub.advance(120ms);
    EXPECT_EQ(pane.seen().relists, 1);

    hub.advance(180ms);
    hub.overflow();
    // Changes that come while the relist waits are still delivered.
    hub.advance(50ms);
    hub.events({ HubDriver::removed("meanwhile.txt") });
    hub.advance(300ms);
    auto seen = pane.seen();
    EXPECT_EQ(seen.relists, 1);
    EXPECT_EQ(seen.batches.size(), 1u);

    // The second relist comes 1 s after the first one.
    hub.advance(start + 120ms + 1s - hub.now - 1ms);
    EXPECT_EQ(pane.seen().relists, 1);
    hub.advance(1ms);
    EXPECT_EQ(pane.seen().relists, 2);
    auto const lines = log.starting_with("relisting ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "relisting C:\\w at most once a second: 2 rescans in a row");
    EXPECT_EQ(lines[0].level, log::Level::Info);
    EXPECT_EQ(lines[0].target, "vumo_core::service::watch_hub");

    // More than a second later a relist comes at its flush; more than 2 s later the history
    // starts over, so the next throttled relist counts 2 again.
    hub.advance(1500ms);
    hub.overflow();
    hub.advance(120ms);
    EXPECT_EQ(pane.seen().relists, 3);
    hub.advance(2500ms);
    hub.overflow();
    hub.advance(120ms);
    EXPECT_EQ(pane.seen().relists, 4);
    hub.overflow();
    hub.advance(120ms);
    EXPECT_EQ(pane.seen().relists, 4);
    auto const later = log.starting_with("relisting ");
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later[1].message, "relisting C:\\w at most once a second: 2 rescans in a row");
}

// A burst of new files as the watch reports them: `per_report` names a report, one report every
// `every`, `count` names in all; with `lost_at`, the watch beneath says at that report that it
// lost changes. The clock moves a millisecond at a time (every due time of the hub falls on one),
// and the time of each relist the pane receives is noted.
struct BurstRun {
    std::vector<Clock::duration> relists; // after the first report
    size_t batches = 0;
    Clock::duration last_report {};
};

BurstRun run_burst(int count, int per_report, Clock::duration every, std::optional<int> lost_at = std::nullopt)
{
    Pane pane;
    HubDriver hub(pane);
    BurstRun run;
    auto const start = hub.now;
    auto next_report = start;
    int made = 0;
    int report = 0;
    while (made < count || hub.now < next_report + 3s) {
        if (made < count && hub.now == next_report) {
            std::vector<FolderChange> changes;
            for (int k = 0; k < per_report && made < count; ++k)
                changes.push_back(HubDriver::upsert("burst-" + std::to_string(++made)));
            if (lost_at == report++)
                hub.overflow();
            hub.events(std::move(changes));
            run.last_report = hub.now - start;
            next_report += every;
        }
        hub.advance(1ms);
        auto const seen = pane.seen();
        if (static_cast<size_t>(seen.relists) > run.relists.size())
            run.relists.push_back(hub.now - start);
        run.batches = seen.batches.size();
    }
    return run;
}

TEST(WatchHub, ABurstOf10000ChangesBecomesOneRelist)
{
    struct Case {
        char const* name;
        int per_report;
        Clock::duration every;
        std::optional<int> lost_at;
    } const cases[] = {
        { "in one report", 10'000, 1ms, {} },
        { "within the quiet time", 200, 2ms, {} },
        { "within the longest wait", 100, 4ms, {} },
        { "with changes lost on the way", 200, 2ms, 10 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const run = run_burst(10'000, c.per_report, c.every, c.lost_at);
        EXPECT_EQ(run.batches, 0u);
        ASSERT_EQ(run.relists.size(), 1u);
        // Once the folder has been quiet for a moment, or at the longest wait.
        EXPECT_EQ(run.relists[0], std::min(run.last_report + 120ms, Clock::duration(500ms)));
    }
}

TEST(WatchHub, ALongBurstIsRelistedOnceASecondAndLastAfterItsLastChange)
{
    // 2,000 changes a second, far more than a batch holds, for as long as a slow machine may take.
    for (auto const seconds : { 1, 3, 8 }) {
        SCOPED_TRACE(testing::Message() << seconds << " s");
        auto const run = run_burst(2'000 * seconds, 20, 10ms);
        EXPECT_EQ(run.batches, 0u);
        ASSERT_FALSE(run.relists.empty());
        EXPECT_EQ(run.relists[0], 500ms);
        for (size_t k = 1; k < run.relists.size(); ++k)
            EXPECT_GE(run.relists[k] - run.relists[k - 1], 1s) << k;
        EXPECT_LE(run.relists.size(), size_t(seconds) + 1);
        // The pane's last relist reads the folder after the last change: it misses nothing.
        EXPECT_GT(run.relists.back(), run.last_report);
    }
}

TEST(WatchHub, AWatchEndsOnceItsPaneHasMovedOn)
{
    Pane pane;
    HubDriver hub(pane);
    auto const ended = std::make_shared<bool>(false);
    struct Beneath {
        std::shared_ptr<bool> ended;
        ~Beneath() { *ended = true; }
    };
    hub.loop->dispatch(HubCommand::attach_handle(HubDriver::id, WatchGuard(std::make_shared<Beneath>(ended))), hub.now);
    EXPECT_EQ(hub.loop->watch_count(), 1u);
    pane.current->store(8);
    hub.advance(1ms);
    EXPECT_EQ(hub.loop->watch_count(), 0u);
    EXPECT_TRUE(*ended);

    // A handle for a watch that is gone ends its watch at once.
    auto const stray = std::make_shared<bool>(false);
    hub.loop->dispatch(HubCommand::attach_handle(99, WatchGuard(std::make_shared<Beneath>(stray))), hub.now);
    EXPECT_TRUE(*stray);
    // An entry of a request that is already stale is not taken.
    hub.loop->dispatch(
        HubCommand::add_watch(5, std::make_unique<WatchEntry>(WatchEntry { .context = pane.context(7) })), hub.now);
    EXPECT_EQ(hub.loop->watch_count(), 0u);
}

TEST(WatchHub, ItemsWithoutFactsAreReadAndReportedUnderTheirStoredName)
{
    Pane pane;
    pane.fs->items["C:\\w\\there.txt"] = file_entry("there.txt");
    pane.fs->items["C:\\w\\PROGRA~1"] = new_entry("PROGRA~1", EntryKind::folder(), 0, 5, 0x10);
    pane.fs->stored_names["C:\\w\\PROGRA~1"] = "Program Files";
    HubDriver hub(pane);
    hub.events(
        { HubDriver::needs_stat("there.txt"), HubDriver::needs_stat("gone.txt"), HubDriver::needs_stat("PROGRA~1") });
    hub.advance(200ms);
    auto const seen = pane.seen();
    ASSERT_EQ(seen.batches.size(), 1u);
    EXPECT_EQ(names_of(seen.batches[0].upserts), (std::set<std::string> { "Program Files", "there.txt" }));
    EXPECT_EQ(names_of(seen.batches[0].removed), (std::set<std::string> { "PROGRA~1", "gone.txt" }));
    auto const stored = std::ranges::find_if(
        seen.batches[0].upserts, [](Entry const& entry) { return entry.name == "Program Files"; });
    ASSERT_NE(stored, seen.batches[0].upserts.end());
    EXPECT_TRUE(stored->kind.is_folder());
}

TEST(WatchHub, NothingIsFlushedWhileAStatThreadDelivers)
{
    Pane pane;
    HubDriver hub(pane);
    hub.events({ HubDriver::needs_stat("a") });
    // Flush the first batch without dispatching the stat thread's resume yet.
    hub.now += 120ms;
    hub.loop->sweep_and_flush(hub.now);
    hub.events({ HubDriver::removed("b") });
    EXPECT_FALSE(hub.loop->wake_time());
    hub.now += 1s;
    hub.loop->sweep_and_flush(hub.now);
    EXPECT_EQ(pane.seen().batches.size(), 1u);
    hub.advance(0ms);
    auto const seen = pane.seen();
    ASSERT_EQ(seen.batches.size(), 2u);
    EXPECT_EQ(names_of(seen.batches[1].removed), std::set<std::string> { "b" });
}

TEST(WatchHub, AStatThreadThatCannotStartAsksForARelist)
{
    test::LogCapture const log;
    Pane pane;
    HubDriver hub(pane, false, false);
    hub.events({ HubDriver::needs_stat("a") });
    hub.advance(200ms);
    auto const seen = pane.seen();
    EXPECT_TRUE(seen.batches.empty());
    EXPECT_EQ(seen.relists, 1);
    auto const lines = log.starting_with("cannot look up changes in C:\\w: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, log::Level::Warn);
}

TEST(WatchHub, HiddenItemsAreReportedAsRemoved)
{
    constexpr uint32_t hidden = 0x2, system = 0x4, plain = 0x20;
    struct Case {
        char const* name;
        uint32_t attributes;
        bool show_hidden, show_protected, hide_dotfiles;
        bool removed;
    } const cases[] = {
        { "secret", hidden, false, false, false, true },
        { "secret", hidden, true, false, false, false },
        { "protected", hidden | system, true, false, false, true },
        { "protected", hidden | system, true, true, false, false },
        { ".env", plain, false, false, true, true },
        { ".env", plain, false, false, false, false },
        { "plain", plain, false, false, true, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.show_hidden << c.show_protected << c.hide_dotfiles);
        apply_hidden_item_settings(c.show_protected, c.hide_dotfiles);
        for (bool from_stat : { false, true }) {
            Pane pane;
            pane.fs->items[std::string("C:\\w\\") + c.name] = file_entry(c.name, c.attributes);
            HubDriver hub(pane, c.show_hidden);
            hub.events({ from_stat ? HubDriver::needs_stat(c.name) : HubDriver::upsert(c.name, c.attributes) });
            hub.advance(200ms);
            auto const seen = pane.seen();
            ASSERT_EQ(seen.batches.size(), 1u);
            EXPECT_EQ(seen.batches[0].removed.size(), c.removed ? 1u : 0u);
            EXPECT_EQ(seen.batches[0].upserts.size(), c.removed ? 0u : 1u);
        }
    }
    apply_hidden_item_settings(false, false);
}

TEST(WatchHub, AFolderThatCannotBeWatchedIsWarnedAboutAndGetsNoUpdates)
{
    test::LogCapture const log;
    Pane pane;
    pane.fs->watch_refusal = IoError::from_kind(IoErrorKind::Unsupported, "not available on remote locations");
    auto const context = pane.context();
    register_watch("sftp://host/dir", context, false);
    EXPECT_TRUE(context.watch_id_slot->with_locked([](auto const& slot) { return slot.has_value(); }));
    auto const lines = log.starting_with("cannot watch ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "cannot watch sftp://host/dir: not available on remote locations");
    EXPECT_EQ(lines[0].target, "vumo_core::service");
    EXPECT_EQ(lines[0].level, log::Level::Warn);

    // A request that is stale before it registers gets no id.
    auto const stale = pane.context(3);
    register_watch("C:\\w", stale, false);
    EXPECT_FALSE(stale.watch_id_slot->with_locked([](auto const& slot) { return slot.has_value(); }));
}
