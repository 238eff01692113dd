#pragma once

// The generic folder-change watcher: watches a folder and every folder below it on a thread of
// its own, reporting lists of changed paths. Its failures, and changes lost in a burst, reach the
// callback as the overflow notice. (Some systems report only the top folder's changes.)

#include "core/fs/io_error.h"
#include "core/watch/change_records.h"
#include "core/watch/watch_handle.h"

#include <string_view>

namespace vumo::core {

// Starts watching the tree below `path`; the callback runs on the watcher's thread. Dropping the
// handle ends that thread; stop() also waits (at most 2 s) until it has ended. A watch that cannot
// start fails with kind Other and the watcher's error.
IoResult<OwnedWatchHandle> start_generic_watch(std::string_view path, SharedWatchCallback callback);

} // namespace vumo::core
