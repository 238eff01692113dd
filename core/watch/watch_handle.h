#pragma once

// An open operating-system watch of one folder, owned by one holder at a time and movable between
// threads. Dropping it ends the watch without waiting; stop() ends it and waits, at most 2 s,
// until the folder is no longer held open, so that a volume can be locked or removed right after.

#include <memory>

namespace vumo::core {

class WatchHandle {
public:
    virtual ~WatchHandle() = default;

    // Ends the watch and waits for the folder to be let go (at most 2 s); the handle does nothing
    // more afterwards and is dropped by its holder.
    virtual void stop() = 0;
};

using OwnedWatchHandle = std::unique_ptr<WatchHandle>;

// Stops the watch and drops the handle.
inline void stop_watch(OwnedWatchHandle handle)
{
    if (handle)
        handle->stop();
}

} // namespace vumo::core
