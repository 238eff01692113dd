#include "core/walk/dirsize.h"

#include "core/index/file_kinds.h"
#include "core/index/relative_path.h"
#include "core/model/file_attributes.h"
#include "core/model/lower_case.h"
#include "platform/log.h"
#include "platform/panic.h"
#include "platform/thread.h"
#include "platform/utf.h"

#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>

namespace vumo::core {

namespace {

constexpr size_t walker_count = 4;
constexpr auto progress_interval = std::chrono::milliseconds(100);
constexpr char const* log_target = "vumo_core::dirsize";

struct WalkState {
    std::mutex lock;
    std::condition_variable work;
    std::condition_variable progress;
    std::vector<SizeRow> rows;
    SizeTotals totals;
    std::vector<SizeTotals> per_index;
    std::vector<WalkJob> jobs;
    size_t busy = 0;
    size_t live = walker_count;
};

std::string joined(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    internal::append_path(path, name);
    return path;
}

// Lists one folder: files into `totals` (and their bytes into `row_bytes`), subfolders counted
// and handed to `on_folder`; links are passed over.
template<class OnFolder>
void list_folder(FileSystem const& fs, std::string_view folder, uint64_t cluster_size, SizeTotals& totals,
    uint64_t& row_bytes, OnFolder on_folder)
{
    auto reader = fs.read_dir(folder);
    if (!reader) {
        totals.incomplete = true;
        return;
    }
    while (auto step = (*reader)->next()) {
        if (!*step) {
            totals.incomplete = true;
            continue;
        }
        Entry const& entry = **step;
        if (entry.kind.is_link())
            continue;
        if (entry.kind.is_folder()) {
            ++totals.folders;
            on_folder(entry);
        } else {
            add_file_to_totals(totals, entry, folder, cluster_size);
            row_bytes += entry.size;
        }
    }
}

void mark_incomplete(WalkState& state, size_t index)
{
    state.totals.incomplete = true;
    if (index < state.per_index.size())
        state.per_index[index].incomplete = true;
}

void folder_size_walker(FileSystem const& fs, WalkState& state, uint64_t cluster_size, std::atomic<bool> const& cancel,
    bool& ended_abnormally)
{
    std::unique_lock guard(state.lock);
    while (!cancel.load(std::memory_order_relaxed)) {
        if (!state.jobs.empty()) {
            WalkJob job = std::move(state.jobs.back());
            state.jobs.pop_back();
            ++state.busy;
            guard.unlock();
            SizeTotals local;
            std::vector<WalkJob> found;
            uint64_t row_bytes = 0;
            try {
                list_folder(fs, job.path, cluster_size, local, row_bytes, [&](Entry const& folder) {
                    found.push_back({ joined(job.path, folder.name), job.index });
                });
            } catch (...) {
                // What this folder had is lost; the others finish the stack.
                guard.lock();
                --state.busy;
                mark_incomplete(state, job.index);
                ended_abnormally = true;
                break;
            }
            guard.lock();
            state.totals.add(local);
            if (job.index < state.per_index.size())
                state.per_index[job.index].add(local);
            if (job.index < state.rows.size())
                state.rows[job.index].bytes += row_bytes;
            bool const more = !found.empty();
            for (auto& j : found)
                state.jobs.push_back(std::move(j));
            --state.busy;
            if (more) {
                state.work.notify_all();
            } else if (state.busy == 0 && state.jobs.empty()) {
                state.work.notify_all();
                state.progress.notify_all();
            }
        } else if (state.busy == 0) {
            break;
        } else {
            state.work.wait(guard);
        }
    }
    --state.live;
    state.work.notify_all();
    state.progress.notify_all();
}

// Starts the walkers, runs `snapshot` after each wait of the calling thread until the stack is
// empty, the run is cancelled or every walker has ended, and joins them.
template<class Snapshot>
void run_walkers(
    FileSystem const& fs, WalkState& state, uint64_t cluster_size, std::atomic<bool> const& cancel, Snapshot snapshot)
{
    std::array<bool, walker_count> abnormal {};
    std::vector<Thread> walkers;
    walkers.reserve(walker_count);
    for (size_t i = 0; i < walker_count; ++i) {
        auto thread = Thread::spawn(
            "dir-size", [&, i](std::stop_token) { folder_size_walker(fs, state, cluster_size, cancel, abnormal[i]); });
        if (!thread)
            panic("a folder size walker could not be started");
        walkers.push_back(std::move(*thread));
    }

    std::unique_lock guard(state.lock);
    for (;;) {
        bool const cancelled = cancel.load(std::memory_order_relaxed);
        if (!cancelled && state.jobs.empty() && state.busy == 0)
            break;
        if (!cancelled && state.live > 0) {
            state.progress.wait_for(guard, progress_interval);
            snapshot(guard);
            continue;
        }
        for (auto const& job : state.jobs)
            mark_incomplete(state, job.index);
        break;
    }
    guard.unlock();
    state.work.notify_all();
    for (size_t i = 0; i < walkers.size(); ++i) {
        walkers[i].join();
        if (abnormal[i])
            VUMO_LOG_WARN(log_target, "a folder size walker panicked");
    }
}

} // namespace

void SizeTotals::add(SizeTotals const& other)
{
    bytes += other.bytes;
    allocated += other.allocated;
    files += other.files;
    folders += other.folders;
    for (size_t i = 0; i < class_bytes.size(); ++i)
        class_bytes[i] += other.class_bytes[i];
    incomplete = incomplete || other.incomplete;
}

void add_file_to_totals(SizeTotals& totals, Entry const& file, std::string_view folder, uint64_t cluster_size)
{
    uint64_t const size = file.size;
    totals.bytes += size;
    totals.files += 1;
    IndexClass const index_class = extension_index_class(entry_extension(file));
    if (index_class < totals.class_bytes.size())
        totals.class_bytes[index_class] += size;

    uint64_t allocated = 0;
    uint32_t const placeholder
        = file_attribute::offline | file_attribute::recall_on_open | file_attribute::recall_on_data_access;
    if ((file.attributes & placeholder) == 0) {
        allocated = size;
        if (cluster_size > 0 && size % cluster_size != 0) {
            uint64_t const clusters = size / cluster_size + 1;
            allocated = clusters > std::numeric_limits<uint64_t>::max() / cluster_size
                ? std::numeric_limits<uint64_t>::max()
                : clusters * cluster_size;
        }
        uint32_t constexpr sparse_or_compressed = 0x200 | 0x800;
        if (file.attributes & sparse_or_compressed) {
            if (auto const on_disk = compressed_file_size(joined(folder, file.name)))
                allocated = *on_disk;
        }
    }
    totals.allocated += allocated;
}

std::optional<FolderSizeSummary> run_folder_size_walkers(FileSystem const& fs, std::string_view folder,
    uint64_t cluster_size, std::atomic<bool> const& cancel, FolderSizeProgress const& progress)
{
    WalkState state;
    uint64_t top_bytes = 0;
    list_folder(fs, folder, cluster_size, state.totals, top_bytes, [&](Entry const& sub) {
        std::string path = joined(folder, sub.name);
        state.jobs.push_back({ path, state.rows.size() });
        state.rows.push_back({ std::move(path), 0 });
    });
    progress(FolderSizeSummary { state.rows, state.totals });
    if (cancel.load(std::memory_order_relaxed))
        return std::nullopt;
    if (state.rows.empty())
        return FolderSizeSummary { std::move(state.rows), state.totals };

    run_walkers(fs, state, cluster_size, cancel, [&](std::unique_lock<std::mutex>& guard) {
        FolderSizeSummary copy { state.rows, state.totals };
        guard.unlock();
        progress(copy);
        guard.lock();
    });
    if (cancel.load(std::memory_order_relaxed))
        return std::nullopt;
    return FolderSizeSummary { std::move(state.rows), state.totals };
}

std::vector<SizeTotals> merge_indexed_totals(
    size_t count, std::span<size_t const> mapping, std::span<SizeTotals const> per_index)
{
    std::vector<SizeTotals> merged(count);
    for (size_t i = 0; i < count && i < per_index.size(); ++i)
        merged[i] = per_index[i];
    for (size_t k = 0; k < mapping.size(); ++k) {
        size_t const target = mapping[k];
        if (target < count && count + k < per_index.size())
            merged[target].add(per_index[count + k]);
    }
    return merged;
}

std::optional<std::vector<SizeTotals>> run_indexed_size_walkers(FileSystem const& fs, std::vector<WalkJob> jobs,
    size_t count, uint64_t cluster_size, std::atomic<bool> const& cancel, IndexedSizeProgress const& progress)
{
    if (jobs.empty()) {
        if (cancel.load(std::memory_order_relaxed))
            return std::nullopt;
        return std::vector<SizeTotals>(count);
    }
    WalkState state;
    state.rows.resize(count);
    state.per_index.resize(count);
    state.jobs = std::move(jobs);

    run_walkers(fs, state, cluster_size, cancel, [&](std::unique_lock<std::mutex>& guard) {
        std::vector<SizeTotals> const per_index = state.per_index;
        guard.unlock();
        auto const merged = merge_indexed_totals(per_index.size(), progress.mapping, per_index);
        FolderSizeSummary summary;
        summary.totals = progress.base_totals;
        for (size_t i = 0; i < merged.size() && i < progress.row_names.size() && i < progress.row_base_totals.size();
             ++i) {
            summary.totals.add(merged[i]);
            summary.rows.push_back({ joined(progress.base_folder, progress.row_names[i]),
                merged[i].bytes + progress.row_base_totals[i].bytes });
        }
        if (progress.callback)
            progress.callback(std::move(summary));
        guard.lock();
    });
    if (cancel.load(std::memory_order_relaxed))
        return std::nullopt;
    return std::move(state.per_index);
}

bool is_other_users_profile(ProfileFilter const& filter, std::string_view name)
{
    std::string const folded = to_lower(name);
    if (folded == "public")
        return false;
    if (!filter.profile_folder)
        return true;
    std::string_view const own = last_component(*filter.profile_folder);
    if (folded != to_lower(own))
        return true;
    auto const below = relative_path_components(parent_folder(*filter.profile_folder), filter.users_folder);
    return !(below && below->empty());
}

std::string component_key(internal::PathElement const& element)
{
    using Kind = internal::PathElement::Kind;
    switch (element.kind) {
    case Kind::Root:
        return "\\";
    case Kind::CurDir:
        return ".";
    case Kind::ParentDir:
        return "..";
    case Kind::Prefix:
    case Kind::Normal:
        break;
    }
    return to_lower(to_valid_utf8(element.text));
}

} // namespace vumo::core
