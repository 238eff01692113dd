#pragma once

// Building a whole new name index of a list of roots. Each root gets its root entry and is
// offered to a lister, which delivers the volume's whole listing in batches; the roots it does
// not list are then walked folder by folder through the FileSystem interface on worker threads
// while the calling thread alone adds what the workers found. A running build reports through a
// shared BuildProgress that other threads read.
//
// Defined in build.cpp (the build and its listing phase), build_items.cpp (the rules for adding
// one item), walk.cpp (the walk of the roots) and walk_reuse.cpp (what a walk takes over from the
// previous index).

#include "core/fs/file_system.h"
#include "core/index/daemon_records.h"
#include "core/index/storage.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vumo::core::index {

struct IndexBuildSettings {
    // The walk stops adding folders' items once the index holds this many entries.
    std::optional<uint64_t> item_limit;
    // Folders the user keeps out of the search: their entries stay, their contents do not.
    std::vector<std::string> excluded_paths;
    // "Skip build folders": build and tool folders keep their entries but not their contents.
    bool skip_build_dirs = false;
};

// Shared by the build thread, its walk workers and whoever watches the build.
struct BuildProgress {
    // Hints from the caller, only used to reserve room; 0 when unknown.
    uint64_t expected_entries = 0;
    uint64_t expected_name_bytes = 0;

    // Listed items received so far, folders copied from the previous index, roots that could not
    // even be opened.
    std::atomic<uint64_t> items_seen { 0 };
    std::atomic<uint64_t> folders_reused { 0 };
    std::atomic<uint64_t> roots_failed { 0 };
    // Whether the walk publishes partial copies of the index, so that a search can run before
    // the build ends.
    std::atomic<bool> publish_snapshots { false };

    // The latest partial copy, if any; empty again when the build returns.
    std::shared_ptr<GlobalIndex const> snapshot() const
    {
        std::lock_guard lock(m_snapshot_mutex);
        return m_snapshot;
    }
    std::shared_ptr<GlobalIndex const> exchange_snapshot(std::shared_ptr<GlobalIndex const> next)
    {
        std::lock_guard lock(m_snapshot_mutex);
        std::swap(m_snapshot, next);
        return next;
    }

private:
    mutable std::mutex m_snapshot_mutex;
    std::shared_ptr<GlobalIndex const> m_snapshot;
};

// `Listed`, one record of a volume listing, is the daemon's record (core/index/daemon_records.h).

// Takes one batch of a root's listing; false asks the lister to stop.
using ListingBatchStep = std::function<bool(std::span<Listed const> batch)>;
// Delivers a root's listing in batches, one call at a time, and returns after the last. An error
// of kind Unsupported means the root cannot be listed this way; either way the root is walked.
using RootLister = std::function<IoResult<void>(std::string_view root, ListingBatchStep const& step)>;

// A lister that declines every root, so that the whole build is a walk.
IoResult<void> decline_listing(std::string_view root, ListingBatchStep const& step);

// The index a rebuild replaces, and the paths known to have changed since it was built.
struct PreviousIndex {
    std::shared_ptr<GlobalIndex const> index;
    std::vector<std::string> changed_paths;
};

// Blocks until the index is complete; there is no failure: a root that can be neither listed nor
// walked ends up with its root entry alone. Each root is first offered to `list_root`; a root it
// does not list is walked. `worker_count` 0 counts as 1. `cancel` abandons the
// build: what was added before it was seen is returned. `on_worker_start` runs once on each
// walk worker thread before it takes work. With a previous index, folders that cannot have
// changed are copied from it rather than listed.
GlobalIndex build_index(SharedFileSystem const& file_system, std::vector<std::string> const& roots,
    unsigned worker_count, std::atomic<bool> const& cancel, BuildProgress& progress,
    std::function<void()> const& on_worker_start, IndexBuildSettings const& settings, RootLister const& list_root,
    std::optional<PreviousIndex> const& previous = std::nullopt);

} // namespace vumo::core::index
