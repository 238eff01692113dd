#pragma once

// The index service: the state behind the computer-wide name index and the threads that keep it
// current. The service loads the saved index on "index-start", rebuilds or merges on
// "index-build", applies queued changes on "index-update" and follows a volume again after the
// daemon went away on "vumo-index-refollow". Every thread holds only a weak reference between
// its steps, so that a service whose owner lets go is not kept alive by a sleeping thread.
//
// Locks: each member of the service is guarded as its comment says, and no lock is held while
// another is taken, except that the build-folder cache may be locked while the pending changes are
// held.

#include "core/fs/file_system.h"
#include "core/index/build.h"
#include "core/index/change.h"
#include "core/index/overlay_query.h"
#include "core/index/sizes.h"
#include "core/index_service/cache.h"
#include "core/index_service/client.h"
#include "platform/locked.h"
#include "platform/thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vumo::core::index_service {

// A rebuild request: its reason and, for the reasons whose text carries a number, that number.
struct RebuildRequest {
    RebuildReason reason = RebuildReason::Requested;
    uint64_t count = 0;

    friend bool operator==(RebuildRequest const&, RebuildRequest const&) = default;
};
// The reason's text with the count written in place of "{}" ("123456 changes at once").
std::string rebuild_request_text(RebuildRequest request);

// Wakes the service's sleeping threads when it stops.
class StopWait {
public:
    // False when woken because the service stops.
    bool sleep_for(std::chrono::steady_clock::duration wait);
    void stop();

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped = false;
};

// The time and the sleeps of the service's threads; tests give a fake that sleeps at once.
class ServiceClock {
public:
    virtual ~ServiceClock() = default;
    virtual std::chrono::steady_clock::time_point now() = 0;
    virtual std::chrono::system_clock::time_point system_now() = 0;
    // False when woken early because the service stops.
    virtual bool sleep_for(std::chrono::steady_clock::duration wait, StopWait& stop) = 0;
};
std::shared_ptr<ServiceClock> system_service_clock();

// The service's short-lived threads. Finished ones are joined when the next starts, the rest when
// the service closes; none is started once it closes.
class ServiceThreads {
public:
    using Spawner = std::function<Result<Thread>(std::string name, Thread::Body body)>;

    ServiceThreads();
    ~ServiceThreads();
    // False, with the error, when the thread could not be started or the service closed.
    Result<void> spawn(std::string name, std::move_only_function<void()> body);
    // Waits for every thread started so far, and for those they start meanwhile.
    void join_all();
    // Refuses later starts, then joins every thread.
    void close();
    // Stands in for Thread::spawn; tests refuse threads with it.
    void set_spawner(Spawner spawner);

private:
    struct Running {
        Thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex m_mutex;
    std::vector<Running> m_running;
    bool m_closed = false;
    Spawner m_spawner;
};

struct DirtyFolders {
    // location_lookup_key of a folder to the change number of its last mark.
    std::unordered_map<std::string, uint64_t> marks;
    uint64_t counter = 0; // increased before each mark
};

struct PendingRebuild {
    RebuildRequest request;
    std::chrono::steady_clock::time_point due;
};

struct JournalFollower;

// Whether background work may run now: false while memory is low or power saving is on.
using ResourceGate = std::function<bool()>;

struct IndexServiceConfig {
    std::optional<uint64_t> item_limit; // none for the local index
    std::vector<std::string> roots; // a volume's number is its position here
    std::vector<std::string> excluded_folders;
    std::optional<std::string> index_path; // none: nothing is saved or loaded
    std::chrono::seconds max_index_age { 86'400 };
    std::function<void()> thread_hook; // run first on every thread the service starts
    ResourceGate resource_gate; // none: always allowed
    unsigned worker_threads = 1; // walk workers of a build
    std::shared_ptr<IndexClient> daemon_client;
    bool skip_build_folders = false;
    SharedFileSystem file_system;
    std::function<void()> change_notifier; // the service's state changed
    std::shared_ptr<ServiceClock> clock; // none: the system's
};

// The service. Made shared (create): its threads hold weak references to it between their steps.
// Everything it changes stays inside: what a reader may take is reached through the accessors, and
// the order that readers rely on (root states published before an index is installed, a volume
// marked followed before its follow can end) is kept by the service's own steps.
//
// Defined in service.cpp, but for what a follow's events do (on_follow_event and the steps it
// takes, refollowing a volume, starting the update thread) and index_age, which journal.cpp defines.
class IndexService : public std::enable_shared_from_this<IndexService> {
public:
    static std::shared_ptr<IndexService> create(IndexServiceConfig config);
    ~IndexService();
    IndexService(IndexService const&) = delete;
    IndexService& operator=(IndexService const&) = delete;

    // Starts "index-start": loads the saved index and, when none was installed, rebuilds with the
    // load's reason.
    void start();
    // Sets the stopping flag, drops the follows, wakes the sleepers and joins every thread.
    void stop();

    // Runs a rebuild on "index-build" unless one runs already (then it is pending, due now);
    // nothing while the service stops.
    void start_rebuild(RebuildRequest request);
    // Keeps the earliest requested rebuild, with the reason that asked for it.
    void schedule_rebuild(RebuildRequest request, std::chrono::steady_clock::time_point due);
    // Starts the pending rebuild when it is due and none runs.
    void start_queued_rebuild();
    // Builds a new index, or merges the overlay into the current one, saves, prunes and installs
    // it, on the calling thread ("index-build", or the start thread).
    void rebuild(RebuildRequest request);

    // A change journal lost continuity: rebuild after a delay that grows with repeated gaps.
    void note_journal_gap();
    // Follows the volume's journal from `cursor`, with a follow callback of its own.
    Result<FollowHandle> follow_volume(IndexClient& client, size_t volume, index::Cursor cursor);
    // What a volume's follow callback does with one event (on the daemon client's threads).
    void on_follow_event(JournalFollower const& follower, FollowEvent event);
    // The build or excluded folder whose summary stands for a change at `path`; none when the
    // change is applied entry by entry. The changed item itself is never taken for a build folder.
    std::optional<std::string> summary_folder_for_change(std::string_view path);
    // Applies pending changes to the overlay in passes 300 ms apart and returns once a pass finds
    // none: the body of every "index-update" thread.
    void run_update_passes();
    // How long ago the current index was built; none without an index, zero when it was stamped
    // later than the clock's present.
    std::optional<std::chrono::system_clock::duration> index_age();

    // For readers. current_index (readers copy the handle under its read lock), fallback_index,
    // overlay and refinement_cache.
    index::OverlaySearchState& search() { return m_search; }
    // Which roots the index answers for, and the rebuild stamps, for readers of folder sizes and
    // subtrees.
    index::IndexReadiness& readiness() { return m_readiness; }
    // Folder sizes computed by walks, and the changes learnt inside summarised folders.
    Locked<index::FolderSizeCache>& folder_sizes() { return m_folder_sizes; }
    std::vector<std::string> const& roots() const { return m_file.volumes; }
    bool stopping() const { return m_stopping.load(); }
    bool rebuilding() const { return m_rebuilding.load(); }
    size_t caught_up_count() const { return m_caught_up_count.load(); }

private:
    explicit IndexService(IndexServiceConfig config);
    // Tests put the service into states on purpose through it.
    friend struct IndexServiceTestAccess;

    void notify() const;
    void publish_root_states(index::GlobalIndex const& index);
    void save_and_install(index::GlobalIndex index, uint64_t wanted);
    bool merge_overlay(std::chrono::steady_clock::time_point started, uint64_t wanted);
    void write_walked_file(uint64_t seconds) const;
    bool holds_cargo_manifest(std::string_view folder);
    void fall_behind(JournalFollower const& follower);
    void take_changes(size_t volume, FollowEvent::Changes batch);
    // The body of "vumo-index-refollow"; holds no reference to the service while it waits.
    static void refollow(std::weak_ptr<IndexService> const& weak, size_t volume);
    // Starts "index-update" unless one is scheduled already. False only when the thread could not
    // be started.
    bool spawn_update();
    std::string root_of(size_t volume) const;

    // The index file, the roots (file.volumes), the build settings' copy of skip_build_dirs, the
    // thread hook, the mapped file, the walk time and the load's failure.
    IndexFileState m_file;
    index::IndexBuildSettings m_build_settings;
    SharedFileSystem m_file_system;
    std::function<void()> m_change_callback;
    ResourceGate m_resource_gate;
    unsigned m_worker_threads = 1;
    std::chrono::seconds m_max_index_age;
    std::shared_ptr<ServiceClock> m_clock;

    index::OverlaySearchState m_search;
    Locked<index::FolderSizeCache> m_folder_sizes;
    index::IndexReadiness m_readiness;

    std::atomic<bool> m_stopping { false };
    // Set from creation until the start has loaded an index or decided on a rebuild, and while a
    // rebuild runs.
    std::atomic<bool> m_rebuilding { true };
    std::atomic<bool> m_update_scheduled { false };
    std::atomic<bool> m_deferral_noted { false };
    std::atomic<uint64_t> m_caught_up_count { 0 };

    Locked<std::shared_ptr<IndexClient>> m_index_client;
    Locked<std::vector<std::optional<index::Cursor>>> m_cursors; // one per root
    Locked<std::vector<index::Change>> m_pending_changes;
    Locked<DirtyFolders> m_dirty_folders;
    Locked<std::vector<bool>> m_caught_up; // one per root
    Locked<std::vector<FollowHandle>> m_follows;
    // Folder path (as location_lookup_key) to whether it holds "Cargo.toml"; only ever added to.
    Locked<std::unordered_map<std::string, bool>> m_build_folder_cache;
    Locked<std::optional<PendingRebuild>> m_pending_rebuild;
    Locked<std::optional<RebuildRequest>> m_deferred_reason;
    // The journal gaps of the last hour.
    Locked<std::vector<std::chrono::steady_clock::time_point>> m_gap_times;

    // Shared with sleeping threads, which hold no reference to the service while they sleep.
    std::shared_ptr<StopWait> m_stop_wait = std::make_shared<StopWait>();
    // Last, so that they are joined before anything they use goes.
    ServiceThreads m_threads;
};

// Owns a service: closing it (or dropping the owner) stops every thread and waits for them, so
// that the owner's reference is the last one.
class IndexServiceOwner {
public:
    IndexServiceOwner() = default;
    explicit IndexServiceOwner(std::shared_ptr<IndexService> service);
    IndexServiceOwner(IndexServiceOwner&&) noexcept = default;
    IndexServiceOwner& operator=(IndexServiceOwner&&) noexcept;
    ~IndexServiceOwner();

    std::shared_ptr<IndexService> const& service() const { return m_service; }
    void close();

private:
    std::shared_ptr<IndexService> m_service;
};

// The follow callback of one volume; the daemon client owns it while the follow lasts.
struct JournalFollower {
    std::weak_ptr<IndexService> service;
    size_t volume = 0; // the position of the volume's root in the service's roots
    // True from the first CaughtUp until the next Lost or Gone.
    std::shared_ptr<std::atomic<bool>> caught_up = std::make_shared<std::atomic<bool>>(false);

    void operator()(FollowEvent event) const;
};

// The delay after a gap when `earlier_gaps` gaps happened in the last hour.
std::chrono::seconds journal_gap_delay(size_t earlier_gaps);

// Below one of the roots, and no component a skipped system name.
bool is_indexed_path(std::vector<std::string> const& roots, std::string_view path);

// The lister of a first build: the daemon lists the volume whose root is `root`; without a
// client, or for a root it has no volume for, Unsupported.
IoResult<void> list_index_root(
    std::shared_ptr<IndexClient> const& client, std::string_view root, index::ListingBatchStep const& step);

} // namespace vumo::core::index_service
