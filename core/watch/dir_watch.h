#pragma once

// The folder watch port: watches one folder's direct children with the system's directory-change
// notifications and reports what it sees to a callback.
//
// All watches share two threads, "dir-watch" for folders on local volumes and "dir-watch-net" for
// folders on network shares and mapped network drives, so that a slow share never delays a local
// folder. Each thread owns one I/O completion port and the state of all its watches; it issues
// their reads (extended records where the system and the volume offer them, else plain ones),
// turns the records into reports and calls each watch's callback on itself. Other threads only
// post commands to it. Both threads start with the first watch of their kind and live until the
// process ends.

#include "core/fs/io_error.h"
#include "core/watch/change_records.h"
#include "core/watch/watch_handle.h"

#include <memory>
#include <string_view>

namespace vumo::core {

// Starts watching the folder `path`; returns once the port thread has issued the first read or
// refused the watch. A watch that `wants_changes` gets lists of FolderChange, else lists of paths.
// The callback runs on the port thread, one call at a time, until the handle is dropped or
// stopped; it must not start a watch itself (that would wait for its own thread). Errors are OS
// codes in HRESULT form, or kind Other "watch thread ended" when the port thread is gone.
IoResult<OwnedWatchHandle> start_dir_watch(std::string_view path, bool wants_changes, SharedWatchCallback callback);

} // namespace vumo::core
