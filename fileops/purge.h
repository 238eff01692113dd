#pragma once

// Deleting items for good, past the recycle bin: a file, a link (never its target) or a whole
// folder tree, with the file-system calls themselves. Every entry deleted counts in the progress
// record; a stop request ends the walk at the next folder or file; refusals that may pass (access
// denied, sharing and lock violations) are retried within the run's budget; every entry that could
// not be deleted is reported. A folder with many files has them deleted by a few threads at once.
//
// Runs on the operation's thread; the workers of one folder are joined before the walk goes on.

#include "core/fs/io_error.h"
#include "fileops/op_progress.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vumo::fileops {

// The pauses one deletion run may take for entries other programs hold.
struct RetryBudget {
    std::chrono::nanoseconds delay { 0 };
    uint64_t budget_ms = 0;
    std::atomic<uint64_t> used_ms { 0 };
    uint32_t max_retries = 0;

    RetryBudget() = default;
    RetryBudget(std::chrono::nanoseconds pause, uint64_t budget, uint32_t retries)
        : delay(pause)
        , budget_ms(budget)
        , max_retries(retries)
    {
    }
    // Whether one more pause fits; takes it from the budget when it does.
    bool take_pause();
};

struct PurgeFailure {
    std::string path; // as the walk reached it, perhaps with a verbatim prefix
    core::IoError error;
};

enum class PurgeOutcome : uint8_t {
    File, // a file or a file link, or an item that could not be examined
    Folder, // a folder or a folder link
    Cancelled,
};

// Deletes the item at `path` and everything below it; errors are appended to `failures`, and an
// entry that is already gone is neither counted nor reported.
PurgeOutcome purge_items(
    std::string_view path, OpProgress* progress, RetryBudget& budget, std::vector<PurgeFailure>& failures);

// How many threads delete one folder's files: the processors, at least 4 and at most 8. Worked out
// once per process.
unsigned purge_thread_count();
unsigned purge_thread_count_for(unsigned processors);

// A path every file call of the deletion takes: verbatim when it would reach the classic limit.
std::string purge_call_path(std::string_view path);

} // namespace vumo::fileops
