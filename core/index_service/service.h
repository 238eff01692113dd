#pragma once

// The index service: the shared state behind the computer-wide name index and the threads that
// keep it current. The service loads the saved index on "index-start", rebuilds or merges on
// "index-build", applies queued changes on "index-update" and follows a volume again after the
// daemon went away on "vumo-index-refollow". Every thread holds only a weak reference between
// its steps, so that a service whose owner lets go is not kept alive by a sleeping thread.
//
// Locks: each field below is guarded as its comment says, and no lock is held while another is
// taken, except that the build-folder cache may be locked while the pending changes are held.
//
// Defined in service.cpp; the follow callback and the update thread's start in journal.cpp.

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

struct IndexService {
    explicit IndexService(IndexServiceConfig config);
    ~IndexService();
    IndexService(IndexService const&) = delete;
    IndexService& operator=(IndexService const&) = delete;

    // The index file, the roots (file.volumes), the build settings' copy of skip_build_dirs, the
    // thread hook, the mapped file, the walk time and the load's failure.
    IndexFileState file;
    index::IndexBuildSettings build_settings;
    SharedFileSystem file_system;
    std::function<void()> change_callback;
    ResourceGate resource_gate;
    unsigned worker_threads = 1;
    std::chrono::seconds max_index_age;
    std::shared_ptr<ServiceClock> clock;

    // current_index (readers copy the handle under its read lock), fallback_index, overlay and
    // refinement_cache.
    index::OverlaySearchState search;
    // Folder sizes computed by walks, and the changes learnt inside summarised folders.
    Locked<index::FolderSizeCache> folder_sizes;
    // Which roots the index answers for, and the rebuild stamps, for readers of folder sizes and
    // subtrees.
    index::IndexReadiness readiness;

    std::atomic<bool> stopping { false };
    // Set from creation until the start has loaded an index or decided on a rebuild, and while a
    // rebuild runs.
    std::atomic<bool> rebuilding { true };
    std::atomic<bool> update_scheduled { false };
    std::atomic<bool> deferral_noted { false };
    std::atomic<uint64_t> caught_up_count { 0 };

    Locked<std::shared_ptr<IndexClient>> index_client;
    Locked<std::vector<std::optional<index::Cursor>>> cursors; // one per root
    Locked<std::vector<index::Change>> pending_changes;
    Locked<DirtyFolders> dirty_folders;
    Locked<std::vector<bool>> caught_up; // one per root
    Locked<std::vector<FollowHandle>> follows;
    // Folder path (as location_lookup_key) to whether it holds "Cargo.toml"; only ever added to.
    Locked<std::unordered_map<std::string, bool>> build_folder_cache;
    Locked<std::optional<PendingRebuild>> pending_rebuild;
    Locked<std::optional<RebuildRequest>> deferred_reason;
    // The journal gaps of the last hour.
    Locked<std::vector<std::chrono::steady_clock::time_point>> gap_times;

    // Shared with sleeping threads, which hold no reference to the service while they sleep.
    std::shared_ptr<StopWait> stop_wait = std::make_shared<StopWait>();
    ServiceThreads threads;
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

std::shared_ptr<IndexService> make_index_service(IndexServiceConfig config);

// Sets the stopping flag, drops the follows, wakes the sleepers and joins every thread.
void stop_index_service(IndexService& service);

// Starts "index-start": loads the saved index and, when none was installed, rebuilds with the
// load's reason.
void spawn_index_start(std::shared_ptr<IndexService> const& service);

// Runs a rebuild on "index-build" unless one runs already (then it is pending, due now); nothing
// while the service stops.
void start_index_rebuild(std::shared_ptr<IndexService> const& service, RebuildRequest request);

// Keeps the earliest requested rebuild, with the reason that asked for it.
void schedule_rebuild(IndexService& service, RebuildRequest request, std::chrono::steady_clock::time_point due);

// Starts the pending rebuild when it is due and none runs.
void start_queued_rebuild(std::shared_ptr<IndexService> const& service);

// Builds a new index, or merges the overlay into the current one, saves, prunes and installs it.
// Runs on "index-build", or directly on the start thread.
void rebuild_index(std::shared_ptr<IndexService> const& service, RebuildRequest request);

// The body of every "index-update" thread: applies pending changes to the overlay in passes
// 300 ms apart and returns once a pass finds none.
void index_service_loop(std::shared_ptr<IndexService> const& service);

// A change journal lost continuity: rebuild after a delay that grows with repeated gaps.
void note_journal_gap(IndexService& service);
// The delay after a gap when `earlier_gaps` gaps happened in the last hour.
std::chrono::seconds journal_gap_delay(size_t earlier_gaps);

// Follows the volume's journal from `cursor`, with a follow callback of its own.
Result<FollowHandle> follow_volume(
    std::shared_ptr<IndexService> const& service, IndexClient& client, size_t volume, index::Cursor cursor);

// Below one of the roots, and no component a skipped system name.
bool is_indexed_path(std::vector<std::string> const& roots, std::string_view path);

// The lister of a first build: the daemon lists the volume whose root is `root`; without a
// client, or for a root it has no volume for, Unsupported.
IoResult<void> list_index_root(
    std::shared_ptr<IndexClient> const& client, std::string_view root, index::ListingBatchStep const& step);

} // namespace vumo::core::index_service
