#include "core/index_service/service.h"

#include "core/index/file_kinds.h"
#include "core/index/merge.h"
#include "core/index/overlay.h"
#include "core/index/persist.h"
#include "core/index/tree.h"
#include "core/index_service/journal.h"
#include "core/model/entry.h"
#include "core/model/lower_case.h"
#include "platform/log.h"
#include "platform/utf.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace vumo::core::index_service {

namespace {

constexpr std::string_view service_target = "vumo_core::index_service";
constexpr std::string_view rebuild_target = "vumo_core::index_service::rebuild";
constexpr std::string_view journal_target = "vumo_core::index_service::journal";

// A rebuild that could not list or walk every root is tried again this much later.
constexpr std::chrono::seconds failed_build_retry { 600 };
// The update loop gathers a burst of news into one pass.
constexpr std::chrono::milliseconds update_pass_wait { 300 };

class SystemClock final : public ServiceClock {
public:
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
    std::chrono::system_clock::time_point system_now() override { return std::chrono::system_clock::now(); }
    bool sleep_for(std::chrono::steady_clock::duration wait, StopWait& stop) override { return stop.sleep_for(wait); }
};

bool is_not_found(IoError const& error)
{
    return error.kind() == IoErrorKind::NotFound || error.win32_code() == 2u || error.win32_code() == 3u;
}

// The folder above an overlay key ("C:\\a\\b" gives "C:\\a", "C:\\a" gives "C:\\").
std::string parent_path(std::string const& key)
{
    auto const cut = key.find_last_of('\\');
    if (cut == std::string::npos)
        return key;
    if (key.find('\\') == cut)
        return key.substr(0, cut + 1);
    return key.substr(0, cut);
}

std::filesystem::path fs_path(std::string const& path) { return std::filesystem::path(to_wide_nul(path).c_str()); }

std::string roots_text(std::vector<std::string> const& roots)
{
    std::string text;
    for (auto const& root : roots) {
        if (!text.empty())
            text += ", ";
        text += root;
    }
    return text;
}

index::EntryMeta meta_of(Entry const& entry)
{
    bool const is_folder = entry.kind.is_folder_like();
    index::EntryMeta meta;
    meta.size = is_folder ? 0 : entry.size;
    meta.modified = index::mtime_of(entry.modified);
    meta.attributes = index::index_attributes(entry.attributes);
    meta.is_folder = is_folder;
    meta.hidden = (entry.attributes & 0x2) != 0;
    meta.offline = entry.kind.is_file() && index::is_offline(entry.attributes);
    return meta;
}

uint64_t seconds_since_1970(std::chrono::system_clock::time_point time)
{
    auto const seconds = std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
    return seconds > 0 ? static_cast<uint64_t>(seconds) : 0;
}

uint64_t wanted_rebuild_stamp(index::IndexReadiness& readiness)
{
    return readiness.rebuild_stamps.with_locked([](index::RebuildStamps const& stamps) { return stamps.wanted; });
}

} // namespace

void IndexService::notify() const
{
    if (m_change_callback)
        m_change_callback();
}

// What readers of folder sizes and subtrees learn of a newly installed index: each root is indexed,
// and current only while its journal is followed when the index holds a journal position for it.
void IndexService::publish_root_states(index::GlobalIndex const& index)
{
    size_t const roots = m_file.volumes.size();
    m_readiness.root_index_states.with_locked([&](std::vector<uint8_t>& states) {
        states.assign(roots, 2);
        for (size_t i = 0; i < roots && i < index.journal_cursors.size(); ++i)
            if (index.journal_cursors[i])
                states[i] = 1;
    });
}

// Saves and installs a finished index, then deletes the file the previous one was mapped from.
// `wanted` is the rebuild stamp read when the run began.
void IndexService::save_and_install(index::GlobalIndex index, uint64_t wanted)
{
    auto saved = save_index_file(m_file, std::move(index));
    publish_root_states(saved.index);
    m_readiness.rebuild_stamps.with_locked([&](index::RebuildStamps& stamps) { stamps.finished = wanted; });
    m_rebuilding.store(false);
    index::install_index(m_search.current_index, std::move(saved.index));
    if (saved.previous_mapped_path) {
        std::error_code ignored;
        std::filesystem::remove(fs_path(*saved.previous_mapped_path), ignored);
    }
}

// Folds the overlay into the current index without reading the disk; false when there is no
// index to fold into or the merge gave up, and a build has to follow.
bool IndexService::merge_overlay(std::chrono::steady_clock::time_point started, uint64_t wanted)
{
    auto const current = m_search.current_index.current();
    if (!current)
        return false;
    auto const snapshot = m_search.overlay.with_locked([](index::IndexOverlay const& overlay) { return overlay; });
    auto merged = index::merge_change_batch(*current, snapshot, m_build_settings, m_stopping);
    if (!merged)
        return false;
    size_t const changes = snapshot.upserts.size() + snapshot.removals.size();
    size_t const left_over = merged->unresolved.size();
    uint32_t const items = merged->index.entry_count();
    // Pruned before the install, so that no reader sees a change both in the new index and in
    // the overlay; the paths the merge could not place stay.
    m_search.overlay.with_locked(
        [&](index::IndexOverlay& overlay) { index::prune_through(overlay, snapshot.stamp, merged->unresolved); });
    save_and_install(std::move(merged->index), wanted);
    double const seconds = std::chrono::duration<double>(m_clock->now() - started).count();
    VUMO_LOG_INFO(service_target,
        "global search: folded {} changes into the index of {}, no rewalk ({} items, {} left over, {:.1f} s)",
        changes - std::min(changes, left_over), roots_text(m_file.volumes), items, left_over, seconds);
    return true;
}

void IndexService::write_walked_file(uint64_t seconds) const
{
    if (!m_file.index_path)
        return;
    std::ofstream out(fs_path(index::with_extension(*m_file.index_path, "walked")), std::ios::binary | std::ios::trunc);
    out << seconds;
}

std::string rebuild_request_text(RebuildRequest request)
{
    std::string text(rebuild_reason_text(request.reason));
    if (auto const at = text.find("{}"); at != std::string::npos)
        text.replace(at, 2, std::to_string(request.count));
    return text;
}

bool StopWait::sleep_for(std::chrono::steady_clock::duration wait)
{
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, wait, [&] { return m_stopped; });
    return !m_stopped;
}

void StopWait::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_wake.notify_all();
}

std::shared_ptr<ServiceClock> system_service_clock() { return std::make_shared<SystemClock>(); }

ServiceThreads::ServiceThreads()
    : m_spawner([](std::string name, Thread::Body body) { return Thread::spawn(std::move(name), std::move(body)); })
{
}

ServiceThreads::~ServiceThreads() { close(); }

Result<void> ServiceThreads::spawn(std::string name, std::move_only_function<void()> body)
{
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return std::unexpected(Error::from_kind(ErrorKind::Other, "the index service is stopping"));
    // Finished threads are joined here, so the list stays as short as the threads running.
    std::erase_if(m_running, [](Running& running) {
        if (!running.done->load(std::memory_order_acquire))
            return false;
        running.thread.join();
        return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto thread = m_spawner(std::move(name), [body = std::move(body), done](std::stop_token) mutable {
        body();
        done->store(true, std::memory_order_release);
    });
    if (!thread)
        return std::unexpected(thread.error());
    m_running.push_back({ std::move(*thread), std::move(done) });
    return {};
}

void ServiceThreads::join_all()
{
    for (;;) {
        std::vector<Running> running;
        {
            std::lock_guard lock(m_mutex);
            running.swap(m_running);
        }
        if (running.empty())
            return;
        // Dropping them joins them, outside the lock: a thread may start another meanwhile.
        running.clear();
    }
}

void ServiceThreads::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    join_all();
}

void ServiceThreads::set_spawner(Spawner spawner)
{
    std::lock_guard lock(m_mutex);
    m_spawner = std::move(spawner);
}

IndexService::IndexService(IndexServiceConfig config)
    : m_file_system(std::move(config.file_system))
    , m_change_callback(std::move(config.change_notifier))
    , m_resource_gate(std::move(config.resource_gate))
    , m_worker_threads(std::max(config.worker_threads, 1u))
    , m_max_index_age(config.max_index_age)
    , m_clock(config.clock ? std::move(config.clock) : system_service_clock())
    , m_search { index::InstalledIndex(m_change_callback) }
{
    m_file.index_path = std::move(config.index_path);
    m_file.volumes = config.roots;
    m_file.skip_build_dirs = config.skip_build_folders;
    m_file.excluded_paths = config.excluded_folders;
    m_file.thread_hook = std::move(config.thread_hook);
    m_file.install_slot = &m_search.current_index;
    m_file.before_install = [this](index::GlobalIndex const& index) { publish_root_states(index); };
    m_build_settings.item_limit = config.item_limit;
    m_build_settings.excluded_paths = std::move(config.excluded_folders);
    m_build_settings.skip_build_dirs = config.skip_build_folders;
    m_index_client.with_locked([&](auto& client) { client = std::move(config.daemon_client); });
    size_t const roots = m_file.volumes.size();
    m_cursors.with_locked([&](auto& list) { list.resize(roots); });
    m_caught_up.with_locked([&](auto& list) { list.resize(roots, false); });
}

IndexService::~IndexService() { m_threads.close(); }

IndexServiceOwner::IndexServiceOwner(std::shared_ptr<IndexService> service)
    : m_service(std::move(service))
{
}

IndexServiceOwner& IndexServiceOwner::operator=(IndexServiceOwner&& other) noexcept
{
    if (this != &other) {
        close();
        m_service = std::move(other.m_service);
    }
    return *this;
}

IndexServiceOwner::~IndexServiceOwner() { close(); }

void IndexServiceOwner::close()
{
    if (!m_service)
        return;
    m_service->stop();
    m_service.reset();
}

std::shared_ptr<IndexService> IndexService::create(IndexServiceConfig config)
{
    return std::shared_ptr<IndexService>(new IndexService(std::move(config)));
}

void IndexService::stop()
{
    m_stopping.store(true);
    // Dropped outside the lock: ending a follow may wait for its thread, which may be calling in.
    auto follows = m_follows.with_locked([](auto& list) { return std::exchange(list, {}); });
    follows.clear();
    m_stop_wait->stop();
    m_threads.close();
}

void IndexService::start()
{
    std::weak_ptr<IndexService> weak = weak_from_this();
    auto started = m_threads.spawn("index-start", [hook = m_file.thread_hook, weak] {
        if (hook)
            hook();
        std::shared_ptr<ServiceClock> clock;
        std::shared_ptr<StopWait> stop;
        {
            auto const service = weak.lock();
            if (!service)
                return;
            load_saved_index(service->m_file);
            if (service->m_search.current_index.current()) {
                service->m_rebuilding.store(false);
            } else if (!service->stopping()) {
                auto const reason = service->m_file.load_failure.with_locked(
                    [](auto const& failure) { return failure.value_or(RebuildReason::NoSavedIndex); });
                service->rebuild({ reason, 0 });
            }
            clock = service->m_clock;
            stop = service->m_stop_wait;
        }
        // Rebuilds scheduled for later start from here once they are due; the thread holds no
        // reference to the service while it sleeps.
        while (clock->sleep_for(std::chrono::seconds(30), *stop)) {
            auto const service = weak.lock();
            if (!service || service->stopping())
                return;
            service->start_queued_rebuild();
        }
    });
    if (!started) {
        VUMO_LOG_WARN(service_target, "failed to spawn thread {}: {}", "index-start", started.error());
        m_rebuilding.store(false);
    }
}

void IndexService::start_rebuild(RebuildRequest request)
{
    if (stopping())
        return;
    if (m_rebuilding.exchange(true)) {
        VUMO_LOG_DEBUG(rebuild_target, "global search: already rebuilding, {} follows", rebuild_request_text(request));
        schedule_rebuild(request, m_clock->now());
        return;
    }
    auto started = m_threads.spawn("index-build", [hook = m_file.thread_hook, weak = weak_from_this(), request] {
        if (hook)
            hook();
        if (auto const service = weak.lock())
            service->rebuild(request);
    });
    if (!started) {
        VUMO_LOG_WARN(service_target, "failed to spawn thread {}: {}", "index-build", started.error());
        m_rebuilding.store(false);
    }
}

void IndexService::schedule_rebuild(RebuildRequest request, std::chrono::steady_clock::time_point due)
{
    m_pending_rebuild.with_locked([&](std::optional<PendingRebuild>& pending) {
        if (!pending || due < pending->due)
            pending = PendingRebuild { request, due };
    });
}

void IndexService::start_queued_rebuild()
{
    if (stopping() || rebuilding())
        return;
    auto const now = m_clock->now();
    auto const due = m_pending_rebuild.with_locked([&](std::optional<PendingRebuild>& pending) {
        std::optional<RebuildRequest> request;
        if (pending && pending->due <= now) {
            request = pending->request;
            pending.reset();
        }
        return request;
    });
    if (due) {
        start_rebuild(*due);
        return;
    }
    if (m_deferral_noted.load() && (!m_resource_gate || m_resource_gate())) {
        auto const deferred = m_deferred_reason.with_locked([](auto const& reason) { return reason; });
        start_rebuild(deferred.value_or(RebuildRequest { RebuildReason::SavedIndexTooOld, 0 }));
    }
}

void IndexService::rebuild(RebuildRequest request)
{
    if (m_resource_gate && !m_resource_gate()) {
        m_deferred_reason.with_locked([&](auto& reason) { reason = request; });
        if (!m_deferral_noted.exchange(true))
            VUMO_LOG_INFO(service_target, "global search: low memory or power saving, deferring index update ({})",
                rebuild_request_text(request));
        m_rebuilding.store(false);
        notify();
        return;
    }
    m_deferral_noted.store(false);
    m_deferred_reason.with_locked([](auto& reason) { reason.reset(); });

    auto const started = m_clock->now();
    uint64_t const wanted = wanted_rebuild_stamp(m_readiness);
    if (request.reason == RebuildReason::ChangesSinceBuild && merge_overlay(started, wanted))
        return;

    std::string const roots = roots_text(m_file.volumes);
    VUMO_LOG_INFO(service_target, "global search: rebuilding {}: {}", roots, rebuild_request_text(request));
    m_rebuilding.store(true);
    auto const current = m_search.current_index.current();
    index::BuildProgress progress;
    if (current && current->roots.size() == m_file.volumes.size()) {
        progress.expected_entries = current->entry_count();
        progress.expected_name_bytes = current->names.size();
    }
    notify();
    uint64_t const overlay_stamp
        = m_search.overlay.with_locked([](index::IndexOverlay const& overlay) { return overlay.stamp; });

    // A first build takes the daemon's volume listings; a rebuild walks, reusing what the current
    // index knew of the folders that did not change.
    std::optional<index::PreviousIndex> previous;
    index::RootLister lister = index::decline_listing;
    if (current && request.reason != RebuildReason::Requested) {
        // Folders known to have changed are listed again, whatever their times say.
        auto changed = m_dirty_folders.with_locked([](DirtyFolders& dirty) {
            std::vector<std::string> paths;
            for (auto const& [key, mark] : dirty.marks)
                paths.push_back(key);
            return paths;
        });
        m_search.overlay.with_locked([&](index::IndexOverlay const& overlay) {
            for (auto const& [key, entry] : overlay.upserts)
                changed.push_back(parent_path(key));
            for (auto const& [key, stamp] : overlay.removals)
                changed.push_back(parent_path(key));
        });
        previous = index::PreviousIndex { current, std::move(changed) };
    } else if (!current) {
        auto client = m_index_client.with_locked([](auto const& client) { return client; });
        lister = [client](std::string_view root, index::ListingBatchStep const& step) {
            return list_index_root(client, root, step);
        };
    }
    auto built = index::build_index(m_file_system, m_file.volumes, m_worker_threads, m_stopping, progress,
        m_file.thread_hook, m_build_settings, lister, previous);
    if (m_stopping.load())
        return;
    if (progress.roots_failed.load() != 0) {
        VUMO_LOG_WARN(service_target, "global search: can't list {}, keeping the current index ({})", roots,
            rebuild_request_text(request));
        schedule_rebuild(request, m_clock->now() + failed_build_retry);
        m_rebuilding.store(false);
        notify();
        return;
    }
    double const seconds = std::chrono::duration<double>(m_clock->now() - started).count();
    uint64_t const reused = progress.folders_reused.load();
    VUMO_LOG_INFO(service_target, "global search index built: {}, {} items, {:.1f} s{}", roots, built.entry_count(),
        seconds, reused ? fmt::format(", {} unchanged folders not listed again", reused) : std::string());
    uint64_t const walked_at = seconds_since_1970(m_clock->system_now());
    m_file.last_walk_time.with_locked([&](auto& time) { time = walked_at; });
    write_walked_file(walked_at);
    m_dirty_folders.with_locked([](DirtyFolders& dirty) { dirty.marks.clear(); });
    // What was recorded before the build began is in the new index; later changes stay.
    m_search.overlay.with_locked(
        [&](index::IndexOverlay& overlay) { index::prune_through(overlay, overlay_stamp, {}); });
    save_and_install(std::move(built), wanted);
    // The new index's summaries are current again.
    m_folder_sizes.with_locked([](index::FolderSizeCache& cache) { cache.change_stamps.clear(); });
}

void IndexService::run_update_passes()
{
    for (;;) {
        if (!m_clock->sleep_for(update_pass_wait, *m_stop_wait))
            return;
        auto batch = m_pending_changes.with_locked([](auto& pending) { return std::exchange(pending, {}); });
        if (batch.empty()) {
            m_update_scheduled.store(false);
            bool const more = m_pending_changes.with_locked([](auto const& pending) { return !pending.empty(); });
            // Another producer may have set the flag and started a thread of its own meanwhile.
            if (!more || m_update_scheduled.exchange(true))
                return;
            continue;
        }
        for (auto const& change : batch) {
            if (stopping())
                return;
            auto const facts = m_file_system->stat(change.path);
            if (!facts && !is_not_found(facts.error()))
                continue;
            std::optional<index::EntryMeta> meta;
            if (facts)
                meta = meta_of(*facts);
            m_search.overlay.with_locked(
                [&](index::IndexOverlay& overlay) { index::record_change(overlay, change.path, meta); });
        }
    }
}

std::chrono::seconds journal_gap_delay(size_t earlier_gaps)
{
    if (earlier_gaps == 0)
        return std::chrono::seconds(5);
    size_t const doublings = std::min<size_t>(earlier_gaps - 1, 16);
    // The cap is reached after four doublings; the shift stays far below overflowing anyway.
    uint64_t const delay = std::min<uint64_t>(uint64_t { 120 } << doublings, 1'800);
    return std::chrono::seconds(delay);
}

void IndexService::note_journal_gap()
{
    auto const now = m_clock->now();
    size_t const earlier = m_gap_times.with_locked([&](auto& times) {
        std::erase_if(times, [&](auto const& time) { return now - time >= std::chrono::hours(1); });
        size_t const count = times.size();
        times.push_back(now);
        return count;
    });
    auto const delay = journal_gap_delay(earlier);
    if (earlier >= 1)
        VUMO_LOG_INFO(journal_target, "global search: journal gap again ({} in the last hour), rebuilding in {} s",
            earlier, delay.count());
    schedule_rebuild({ RebuildReason::JournalGap, 0 }, now + delay);
}

Result<FollowHandle> IndexService::follow_volume(IndexClient& client, size_t volume, index::Cursor cursor)
{
    std::string const root = root_of(volume);
    JournalFollower follower;
    follower.service = weak_from_this();
    follower.volume = volume;
    auto const set_followed = [&](uint8_t followed) {
        if (volume >= m_file.volumes.size())
            return;
        m_readiness.root_follow_states.with_locked([&](std::vector<uint8_t>& states) {
            if (states.size() <= volume)
                states.resize(m_file.volumes.size(), 0);
            states[volume] = followed;
        });
    };
    // Marked before the follow starts: its first event may already end it (Lost, Gone) and clear
    // the mark, which a mark set afterwards would overwrite.
    set_followed(1);
    auto follow = client.follow(root, cursor, follower);
    if (!follow)
        set_followed(0);
    return follow;
}

bool is_indexed_path(std::vector<std::string> const& roots, std::string_view path)
{
    for (auto const& root : roots) {
        auto const below = index::relative_components(path, root);
        if (!below)
            continue;
        return std::none_of(below->begin(), below->end(),
            [](std::string const& name) { return is_skipped_system_name(to_lower(name)); });
    }
    return false;
}

IoResult<void> list_index_root(
    std::shared_ptr<IndexClient> const& client, std::string_view root, index::ListingBatchStep const& step)
{
    auto const unsupported = [] {
        return std::unexpected(IoError::from_kind(IoErrorKind::Unsupported, "the index service cannot list this root"));
    };
    if (!client)
        return unsupported();
    for (auto const& volume : client->volumes()) {
        auto const below = index::relative_components(root, volume);
        if (below && below->empty() && index::relative_components(volume, root))
            return client->list(volume, step);
    }
    return unsupported();
}

} // namespace vumo::core::index_service
