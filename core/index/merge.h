#pragma once

// Folding a batch of recorded changes into the name index. The installed index is never edited:
// the merge makes a new one with the changes applied, and names the changed paths it could not
// place (their parent is not in the index, or its contents are not indexed) so that they stay in
// the overlay. Runs on the index service's rebuild thread; the base index may be read by others
// meanwhile.

#include "core/index/build.h"
#include "core/index/overlay.h"
#include "core/index/storage.h"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace vumo::core::index {

struct MergeOutcome {
    GlobalIndex index;
    std::vector<std::string> unresolved; // upserted paths that found no place, in the order met
};

// None when `stop` was seen set, or when an entry or a new name no longer fits the table.
std::optional<MergeOutcome> merge_change_batch(GlobalIndex const& base, IndexOverlay const& changes,
    IndexBuildSettings const& settings, std::atomic<bool> const& stop);

} // namespace vumo::core::index
