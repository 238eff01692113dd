#pragma once

// Saving the name index and loading it at start. Saves alternate between the index file and its
// alternate name, so that the file the current index is mapped from is never overwritten; the
// load takes the newest intact file made for the current volumes and settings and installs it.
//
// The index service keeps these fields in its state; the index service's other fields live
// with it.

#include "core/index/storage.h"
#include "core/index/tree.h"
#include "platform/locked.h"
#include "platform/thread.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::core::index_service {

// Why the index is rebuilt, as far as the load can tell; a higher value wins.
enum class RebuildReason : uint8_t {
    NoSavedIndex = 0,
    SavedIndexUnreadable = 1,
    SettingsChanged = 2,
    SavedIndexTooOld = 3,
    JournalMismatch = 4,
    JournalGap = 5,
    WatchLostEvents = 6,
    ChangesSinceBuild = 7, // the texts of these three carry a number in place of "{}"
    ChangesAtOnce = 8,
    LargeMoveIn = 9,
    Requested = 10,
    CatchingUp = 11,
};
std::string_view rebuild_reason_text(RebuildReason reason);

// The fingerprint of the excluded folders an index was built with: 0 for none, else 31 bits,
// never 0; two spellings of one folder, their order and repeats do not change it.
uint32_t index_settings_fingerprint(std::vector<std::string> const& excluded_paths);

struct IndexFileState {
    std::optional<std::string> index_path; // none: the service keeps no file
    std::vector<std::string> volumes; // the roots indexed, in order
    bool skip_build_dirs = false;
    std::vector<std::string> excluded_paths;
    std::function<void()> thread_hook; // run first on every thread the service starts

    Locked<std::optional<std::string>> mapped_path; // the file the current index is mapped from
    Locked<std::optional<uint64_t>> last_walk_time; // seconds since 1970
    Locked<std::optional<RebuildReason>> load_failure;
    index::InstalledIndex installed;
    // When set, the load installs into this slot instead of `installed`, so that a service whose
    // readers take the index elsewhere has one index in use.
    index::InstalledIndex* install_slot = nullptr;
    // Runs with a loaded index just before it is installed, so that what readers learn about it
    // is in place by the time they can take it.
    std::function<void(index::GlobalIndex const&)> before_install;
    // The read-ahead of the last load; nobody waits for it, it ends on its own.
    Thread read_ahead;
};

struct SavedIndex {
    index::GlobalIndex index; // mapped from the new file, or the given one when that failed
    // When the index is the mapped one: the file the previous index was mapped from, which the
    // caller deletes once the new index is installed.
    std::optional<std::string> previous_mapped_path;
};

// Never fails outward: a failure is logged and the given index comes back.
SavedIndex save_index_file(IndexFileState& state, index::GlobalIndex index);

// Installs the newest usable saved index, or records in load_failure why there is none.
void load_saved_index(IndexFileState& state);

// The text of the walked file: a decimal number of seconds, white space around it allowed.
std::optional<uint64_t> parse_walk_time(std::string_view text);

// Fetches the map's pages ahead while the checks run, when the file is at most a quarter of the
// available memory. Defined in cache_win32.cpp.
void read_ahead_index_file(std::function<void()> const& thread_hook, std::shared_ptr<index::IndexMap const> map);
// Whether a file of `map_bytes` is fetched ahead with `available` bytes of physical memory free.
constexpr bool should_read_ahead(uint64_t map_bytes, uint64_t available) { return map_bytes <= available / 4; }

} // namespace vumo::core::index_service
