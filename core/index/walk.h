#pragma once

// The walk of the roots that a build could not list any other way: folders are listed one at a
// time through the FileSystem interface on worker threads, and the build thread alone adds what
// they found and queues a job for each subfolder to descend. Workers never touch the index.

#include "core/forward.h"
#include "core/fs/file_system.h"
#include "core/index/build.h"
#include "core/index/storage.h"
#include "core/model/entry.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vumo::core::index {

struct WalkJob {
    uint32_t folder = 0; // its entry
    std::string path;
};

// First in, first out, for any number of senders and receivers. Once closed, receivers drain
// what is queued and then get nothing.
class WalkJobQueue {
public:
    void send(WalkJob job);
    // Blocks until a job arrives; none once the queue is closed and empty.
    std::optional<WalkJob> receive();
    void close();

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<WalkJob> m_jobs;
    bool m_closed = false;
};

enum class WalkStatus : uint8_t {
    Complete, // every item read; also a job skipped because the build was cancelled or stopped
    Partial, // some items could not be read; the readable ones are there
    Failed, // the folder could not be listed
};

struct WalkResult {
    uint32_t folder = 0;
    std::string path;
    WalkStatus status = WalkStatus::Complete;
    std::vector<Entry> items; // in the listing's order
};

// Runs until no folder is pending and every worker has ended. `pending` is the number of jobs
// already queued (one per root to walk). `previous`, when given, lets unchanged folders be copied
// from the previous index instead of listed, and folders that cannot be listed keep their old
// contents.
void walk_unlisted_roots(GlobalIndex& index, WalkJobQueue& jobs, uint64_t pending, unsigned worker_count,
    FileSystem const& file_system, std::atomic<bool> const& cancel, std::function<void()> const& on_worker_start,
    BuildProgress& progress, IndexBuildSettings const& settings, std::vector<std::string> const& roots,
    PreviousIndexView* previous);

// A copy of an index being built, for searching before it is done: the columns, roots, counts
// and settings, without journal positions, child lists or the name set of the build.
GlobalIndex snapshot_copy(GlobalIndex const& index);

} // namespace vumo::core::index
