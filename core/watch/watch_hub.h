#pragma once

// The watch hub keeps every shown folder current. The listing service registers each listed
// folder with it; from then on the hub receives the raw changes of the folder's watch, gathers
// them per item name, waits until the folder has been quiet for a moment (120 ms, 500 ms at most
// after the first change) and hands the pane one batch of changes through the listing's own
// callback. When changes were lost, or too many arrived (more than 512 names), it asks the pane to
// list the folder again instead, at most once a second per folder. Items whose facts a change
// does not carry are read on short-lived threads ("watch-stat-" and the request number), so a
// slow volume never stalls the hub.
//
// Threads: all state of all watches belongs to the hub's thread "watch-batch"; everything else
// talks to it through one channel of HubCommand. The hub starts on first use and lives until the
// process ends.

#include "core/fs/file_system.h"
#include "core/service/listing.h"
#include "core/watch/change_records.h"
#include "platform/channel.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vumo::core {

namespace watch_hub_timing {
using namespace std::chrono_literals;
inline constexpr auto quiet_time = 120ms; // an entry is due this long after its last change
inline constexpr auto longest_wait = 500ms; // and at the latest this long after its first one
inline constexpr size_t batch_limit = 512; // more pending names than this become a relist
inline constexpr auto relist_spacing = 1s; // a folder is relisted at most once within this time
inline constexpr auto relist_memory = 2s; // a folder's relist history is forgotten after this
} // namespace watch_hub_timing

// The hub's state of one registration.
struct WatchEntry {
    using Clock = std::chrono::steady_clock;

    std::string folder_path;
    Clock::time_point last_event; // of the last accepted report; the registration time at first
    std::optional<Clock::time_point> first_pending; // of the first change not flushed yet
    std::optional<Clock::time_point> relist_at; // when a deferred relist falls due
    ListingContext context;
    std::unordered_map<std::string, FolderChange> pending_changes; // by item name; one per name
    WatchGuard handle; // empty until the watch beneath is attached
    bool show_hidden = false;
    bool overflowed = false; // changes were lost or dropped: the next flush relists
    bool stat_running = false; // a stat thread delivers a batch; not flushed until it resumes
};

// The messages of the hub's channel; each concerns one watch id. Not a variant: GCC 12 warns
// falsely about moving variants through a channel.
struct HubCommand {
    enum class Kind : uint8_t {
        AddWatch, // `entry`
        AttachHandle, // `handle`: the watch beneath; dropping it ends that watch
        WatchEvents, // `report` of one callback call of the watch beneath
        RemoveWatch,
        ResumeWatch, // the stat thread of the watch is done
    };
    Kind kind;
    uint64_t id;
    std::unique_ptr<WatchEntry> entry;
    WatchGuard handle;
    WatchReport report;

    static HubCommand add_watch(uint64_t id, std::unique_ptr<WatchEntry> entry);
    static HubCommand attach_handle(uint64_t id, WatchGuard handle);
    static HubCommand watch_events(uint64_t id, WatchReport report);
    static HubCommand remove_watch(uint64_t id);
    static HubCommand resume_watch(uint64_t id);
};

// Starts a named thread that nobody waits for (the stat threads).
using StartDetachedThread = std::function<Result<void>(std::string name, std::move_only_function<void()> body)>;

// The state of the hub's thread and what it does on each wake-up, apart from the waiting, so
// that it can be driven with a clock of the caller's choosing.
class WatchHubLoop {
public:
    using Clock = std::chrono::steady_clock;

    // `self` goes to the stat threads, which report back through it.
    WatchHubLoop(Sender<HubCommand> self, StartDetachedThread start_thread);

    // The earliest due time of all entries that are not waiting for a stat thread.
    std::optional<Clock::time_point> wake_time() const;
    void dispatch(HubCommand command, Clock::time_point now);
    // Removes the watches whose request is no longer current, then flushes every due entry.
    void sweep_and_flush(Clock::time_point now);

    size_t watch_count() const { return m_entries.size(); }

private:
    struct RelistRecord {
        Clock::time_point last;
        uint32_t count = 1; // saturating
        bool logged = false;
    };

    void accept_events(WatchEntry& entry, WatchReport report, Clock::time_point now);
    void flush(uint64_t id, WatchEntry& entry, Clock::time_point now);
    void relist(WatchEntry& entry, Clock::time_point now);
    void deliver(uint64_t id, WatchEntry& entry);

    Sender<HubCommand> m_self;
    StartDetachedThread m_start_thread;
    std::unordered_map<uint64_t, std::unique_ptr<WatchEntry>> m_entries;
    std::unordered_map<std::string, RelistRecord> m_relists; // by folder path
};

// Runs `loop` on the commands of `commands` until every sender is gone.
void watch_hub_loop(Receiver<HubCommand> commands, WatchHubLoop& loop);

// Turns one drained list of changes into a batch and sends it as Changes while the request is
// current: removals and facts from the changes themselves, facts of NeedsStat items read through
// the listing's file system, hidden items reported as removed.
void deliver_watch_batch(
    std::string_view folder_path, std::vector<FolderChange> changes, ListingContext const& context, bool show_hidden);

// Registers `path` for the listing request of `context` (on the request's "watch-" thread): the
// watch id goes into the context's watch id slot, and from then on the folder's changes reach
// the request's callback. Nothing happens when the request is no longer current or the hub
// could not start.
void register_watch(std::string path, ListingContext context, bool show_hidden);

// Ends the watch `id` (taken out of a listing's watch id slot). Does nothing when the hub has
// not started.
void remove_watch(uint64_t id);

} // namespace vumo::core
