#pragma once

// The total size of a file operation's items, counted on a thread of its own ("op-size") while
// the operation runs, so that its progress can show a total. The walk is bounded by time and by
// the number of entries it looks at, follows no links, and publishes only a complete sum: a walk
// cut short leaves the total as it was.

#include "core/fs/file_system.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vumo::app {

struct SizeJob {
    std::vector<std::string> items; // full paths
    std::shared_ptr<std::atomic<uint64_t>> total; // written once, when the walk completes
};

struct SizeWalkLimits {
    size_t max_entries = 300'000;
    std::chrono::milliseconds budget { 5'000 };
    std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
};

// The body of "op-size" over the local file system.
void sum_item_sizes(SizeJob job);

// The walk over any file system: whether it completed (and published its total).
bool sum_item_sizes_with(core::FileSystem const& fs, SizeJob const& job, SizeWalkLimits const& limits = {});

// A file operation whose total is to be counted: its items, and where they go when they go
// somewhere.
struct SizeCountRequest {
    std::vector<std::string> items;
    std::optional<std::string> destination;
};

// Items that stay on their volume (every item's volume is the destination's, letters compared
// without case) are moved by renaming, which takes no time worth a total; everything else is
// counted.
bool needs_size_count(SizeCountRequest const& request);

// Counts on the thread "op-size" when the request needs it; the total is left as it is
// otherwise, and when the thread cannot start.
void start_size_count(SizeCountRequest request, std::shared_ptr<std::atomic<uint64_t>> total);

} // namespace vumo::app
