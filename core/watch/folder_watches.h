#pragma once

// The three folder watches of the local file system, each registered with the watch registry so
// that it can be closed and reopened around volume locks and removals.

#include "core/fs/file_system.h"

#include <string_view>

namespace vumo::core {

enum class FolderWatchKind : uint8_t {
    Changes, // the folder's direct children, as FolderChange lists with the facts the system gives
    Paths, // the folder's direct children, as lists of changed paths
    Generic, // the whole tree below the folder, through the generic watcher, as lists of paths
};

IoResult<WatchGuard> watch_folder(std::string_view path, WatchCallback callback, FolderWatchKind kind);

} // namespace vumo::core
