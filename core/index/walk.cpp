#include "core/index/walk.h"

#include "core/index/build_folders.h"
#include "core/index/build_items.h"
#include "core/index/file_kinds.h"
#include "core/index/walk_reuse.h"
#include "platform/channel.h"
#include "platform/log.h"

#include <chrono>
#include <thread>

namespace vumo::core::index {

namespace {

constexpr char const* log_target = "vumo_core::index::build";

using Clock = std::chrono::steady_clock;

std::string join_path(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    path += name;
    return path;
}

void walk_worker(WalkJobQueue& jobs, Sender<WalkResult> results, FileSystem const& file_system,
    std::atomic<bool> const& cancel, std::atomic<bool> const& stop, std::function<void()> const& on_worker_start)
{
    if (on_worker_start)
        on_worker_start();
    while (auto job = jobs.receive()) {
        WalkResult result { job->folder, std::move(job->path), WalkStatus::Complete, {} };
        if (!cancel.load(std::memory_order_relaxed) && !stop.load(std::memory_order_relaxed)) {
            auto reader = file_system.read_dir(result.path);
            if (!reader) {
                result.status = WalkStatus::Failed;
            } else {
                while (auto item = (*reader)->next()) {
                    if (*item)
                        result.items.push_back(std::move(**item));
                    else
                        result.status = WalkStatus::Partial;
                }
            }
        }
        results.send(std::move(result));
    }
}

// Publishes partial copies at most once per 2 seconds plus twenty times the last copy's cost,
// and only after the index grew by a quarter, so copying stays a small part of the build.
class SnapshotThrottle {
public:
    void consider(GlobalIndex const& index, BuildProgress& progress)
    {
        if (!progress.publish_snapshots.load(std::memory_order_relaxed))
            return;
        uint64_t const count = index.entry_count();
        if (m_next_allowed
            && (Clock::now() < *m_next_allowed + std::chrono::seconds(2)
                || count < m_entries_at_publish + m_entries_at_publish / 4))
            return;
        auto const started = Clock::now();
        // The old copy goes before the new one is made, so two never take memory at once.
        progress.exchange_snapshot(nullptr).reset();
        auto copy = std::make_shared<GlobalIndex const>(snapshot_copy(index));
        progress.exchange_snapshot(std::move(copy));
        auto const finished = Clock::now();
        m_next_allowed = finished + 20 * (finished - started);
        m_entries_at_publish = count;
    }

private:
    std::optional<Clock::time_point> m_next_allowed;
    uint64_t m_entries_at_publish = 0;
};

bool holds_no_data_here(uint32_t attributes)
{
    return is_offline(attributes) || (attributes & (0x2 | 0x4)) == (0x2 | 0x4);
}

} // namespace

void WalkJobQueue::send(WalkJob job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_ready.notify_one();
}

std::optional<WalkJob> WalkJobQueue::receive()
{
    std::unique_lock lock(m_mutex);
    m_ready.wait(lock, [&] { return !m_jobs.empty() || m_closed; });
    if (m_jobs.empty())
        return std::nullopt;
    WalkJob job = std::move(m_jobs.front());
    m_jobs.pop_front();
    return job;
}

void WalkJobQueue::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_ready.notify_all();
}

GlobalIndex snapshot_copy(GlobalIndex const& index)
{
    GlobalIndex copy;
    copy.entries = index.entries;
    copy.sizes = index.sizes;
    copy.large_size_entries = index.large_size_entries;
    copy.large_sizes = index.large_sizes;
    copy.mtimes = index.mtimes;
    copy.attributes = index.attributes;
    copy.summary_entries = index.summary_entries;
    copy.summary_values = index.summary_values;
    copy.names = index.names;
    copy.name_block_offsets = index.name_block_offsets;
    copy.roots = index.roots;
    copy.name_record_count = index.name_record_count;
    copy.generation = index.generation;
    copy.settings_fingerprint = index.settings_fingerprint;
    copy.skip_build_dirs = index.skip_build_dirs;
    return copy;
}

void walk_unlisted_roots(GlobalIndex& index, WalkJobQueue& jobs, uint64_t pending, unsigned worker_count,
    FileSystem const& file_system, std::atomic<bool> const& cancel, std::function<void()> const& on_worker_start,
    BuildProgress& progress, IndexBuildSettings const& settings, std::vector<std::string> const& roots,
    PreviousIndexView* previous)
{
    std::atomic<bool> stop { false };
    auto [result_sender, results] = channel<WalkResult>();
    std::vector<std::jthread> workers;
    {
        // The workers hold the only senders of results, so the channel closes when the last ends.
        auto sender = std::move(result_sender);
        unsigned const count = std::max(1u, worker_count);
        workers.reserve(count);
        for (unsigned i = 0; i < count; ++i)
            workers.emplace_back([&jobs, &file_system, &cancel, &stop, &on_worker_start, results = sender] {
                walk_worker(jobs, results, file_system, cancel, stop, on_worker_start);
            });
    }

    SnapshotThrottle throttle;
    std::vector<std::string> siblings;
    while (pending != 0) {
        auto received = results.recv();
        if (!received)
            break;
        --pending;
        WalkResult& result = *received;
        uint32_t const folder = result.folder;
        if (result.status == WalkStatus::Failed) {
            if (index.entries[folder].parent() == no_parent)
                progress.roots_failed.fetch_add(1, std::memory_order_relaxed);
            else if (previous)
                previous->copy_unlisted_folder(index, folder, progress);
            continue;
        }
        // A folder read only in part must not look unchanged to the next rebuild.
        if (result.status == WalkStatus::Partial)
            index.mtimes.owned()[folder] = 0;
        if (stop.load(std::memory_order_relaxed))
            continue;
        if (settings.item_limit && index.entry_count() >= *settings.item_limit) {
            stop.store(true, std::memory_order_relaxed);
            std::string joined;
            for (auto const& root : roots)
                joined += (joined.empty() ? "" : ", ") + root;
            VUMO_LOG_WARN(log_target, "global search: {} has more than {} items, indexing stops there", joined,
                index.entry_count());
            continue;
        }
        progress.items_seen.fetch_add(result.items.size(), std::memory_order_relaxed);
        if (previous)
            previous->begin_folder(folder);

        if (settings.skip_build_dirs) {
            siblings.clear();
            for (auto const& item : result.items)
                siblings.emplace_back(item.folded_name());
        }
        for (auto const& item : result.items) {
            auto const added = add_item(index, folder, item);
            if (!added.added || listing_kind_of(item.kind) != ListingKind::Folder)
                continue;
            auto path = join_path(result.path, item.name.view());
            bool const summarised = (settings.skip_build_dirs && is_build_output_folder(item.folded_name(), siblings))
                || is_excluded_location(settings.excluded_paths, path);
            if (is_skipped_system_name(item.folded_name()) || holds_no_data_here(item.attributes) || summarised
                || cancel.load(std::memory_order_relaxed)) {
                mark_not_indexed(index, added.entry);
                continue;
            }
            if (previous && previous->take_unchanged(added.entry, item, path))
                continue;
            ++pending;
            jobs.send({ added.entry, std::move(path) });
        }
        if (previous)
            previous->end_folder(index, progress);
        throttle.consider(index, progress);
    }
    jobs.close();
    workers.clear();
}

} // namespace vumo::core::index
