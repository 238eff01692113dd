#pragma once

// Every item below a folder, answered from the name index instead of a walk of the disk: a
// pane's recursive listing streams them, with the recent changes of the overlay applied, and then
// lists from disk only the folders whose contents the index does not hold.
//
// Runs on the caller's worker thread. Locks taken one at a time, each released before the next:
// the readiness bytes, the installed index's slot, the overlay; the walk itself reads the
// immutable index snapshot without a lock.

#include "core/index/overlay.h"
#include "core/index/sizes.h"
#include "core/index/tree.h"
#include "core/model/entry.h"
#include "platform/locked.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::core::index {

// What a subtree listing reads of the index service's state.
struct SubtreeSource {
    IndexReadiness const& readiness;
    size_t root_count = 0; // the roots the service indexes
    std::optional<uint64_t> item_limit; // the build's; an index that reached it may be cut short
    InstalledIndex const& current_index;
    Locked<IndexOverlay> const& overlay;
};

// Takes one item: its path relative to the listed folder (components joined by "\") and its
// entry, whose name is the bare name. Answers true to stop the listing.
using SubtreeSink = std::function<bool(std::string_view relative_path, Entry const& entry)>;

enum class ShowHidden : bool { No, Yes };

// Hands every indexed item below `folder` to the sink, each folder's items before anything below
// them, then the items only the overlay knows, each folder before its contents. Hidden items (and
// whatever lies below a hidden folder) are left out unless asked for. Answers the relative paths
// of the folders whose contents the index does not hold, which the caller lists from disk.
//
// None when this index cannot answer for the folder: nothing was delivered then, and the caller
// asks elsewhere. None with `delivered` set when the sink asked to stop or the listing was
// cancelled after some items went out.
std::optional<std::vector<std::string>> list_index_subtree(SubtreeSource const& source, std::string_view folder,
    ShowHidden show_hidden, std::atomic<bool> const& cancel, SubtreeSink const& sink, bool& delivered);

} // namespace vumo::core::index
