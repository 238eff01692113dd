#pragma once

// The process-wide registry of folder watches. It remembers, for every live watch, how to open it
// again and how to tell its callback that changes were missed, so that the watches of a volume
// can be closed when Windows wants to lock, dismount or remove it (no folder handle may keep it
// busy) and opened again when the volume stays or comes back; each reopened watch reports the
// overflow notice, so whoever shows the folder lists it again.
//
// Threads: watches are registered on the caller's thread (a listing's registration thread),
// guards are dropped on the watch hub's thread, volumes are released and reopened on the
// device-notice thread. Locks: the released-volume set, the registry list and each watch's slot;
// no two are held at once, except that a reopen holds a slot while its factory opens the watch.

#include "core/fs/file_system.h"
#include "core/fs/io_error.h"
#include "core/watch/watch_handle.h"
#include "platform/locked.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::core {

// Opens the watch of one folder (the folder and the callback are bound into it); may be called
// again after the watch was closed.
using WatchFactory = std::function<IoResult<OwnedWatchHandle>()>;
// Tells the watch's callback that changes were missed.
using OverflowNotifier = std::function<void()>;

struct RegisteredWatch {
    std::optional<std::string> volume; // registry_volume_key of the folder
    WatchFactory factory;
    OverflowNotifier notifier;
    struct Slot {
        OwnedWatchHandle handle; // present while the watch is open
        bool ended = false; // its guard was dropped: never open it again
    };
    Locked<Slot> slot;
};

// The volume text of a path's prefix: a drive as its upper-case letter and a colon (C: and
// \\?\C: alike); a share as \\server\share in lower case (also from \\?\UNC\...); another verbatim
// prefix as its name in lower case; a device prefix (\\.\name) as its name in upper case. None for
// a path without a prefix. Every folder of one drive or share gives one text.
std::optional<std::string> registry_volume_key(std::string_view path);

// Registers a watch and opens it with `factory`, unless its volume is released now, in which case
// it opens when the volume comes back. A failing factory fails the registration with its error.
// Dropping the guard closes the watch for good.
IoResult<WatchGuard> add_registered_watch(std::string_view path, WatchFactory factory, OverflowNotifier notifier);

// Closes every watch on the volume of `root` (waiting until each lets go of its folder, 2 s at
// most each) and keeps the volume released; gives the number of watches closed.
size_t release_volume_watches(std::string_view root);
// Opens again every closed watch of a released volume of `root` and sends each its overflow
// notice; gives the number reopened. A watch that fails to open stays closed (logged).
size_t reopen_volume_watches(std::string_view root);
// The volume of `root` is gone for good: forget that it was released, reopening nothing.
void forget_released_volume(std::string_view root);

// The live watches on `volume` (a registry volume text), in registration order.
std::vector<std::shared_ptr<RegisteredWatch>> watches_on_volume(std::string_view volume);
// Removes `volume` from the released ones; whether it was there.
bool unmark_released_volume(std::string_view volume);

} // namespace vumo::core
