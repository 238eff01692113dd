#pragma once

// The search of the whole computer by name: the installed index scanned on every core, its hits
// checked against the overlay of recent changes (removed or replaced entries dropped) and the
// overlay's own entries that match added, best first. Plain word queries keep the list of every
// entry they matched, so that a query extending the same text scans only those entries.

#include "core/index/name_search.h"
#include "core/index/overlay.h"
#include "core/index/tree.h"
#include "platform/locked.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::core::index {

struct RefinementEntry {
    std::string query_text; // trimmed
    // The index the list was made on: compared by identity only, and a later index is never
    // taken for it, even at the same address; it does not keep the index alive.
    std::weak_ptr<GlobalIndex const> index;
    std::shared_ptr<MatchList const> candidates; // ascending
};

struct RefinementCache {
    std::optional<RefinementEntry> exact_slot; // written by searches in match mode 1
    std::optional<RefinementEntry> fuzzy_slot; // by searches in modes 0 and 2
};

// What the computer-wide search reads of the index service's state, each part behind its own lock.
struct OverlaySearchState {
    InstalledIndex current_index;
    Locked<std::shared_ptr<GlobalIndex const>> fallback_index; // read only while no index is installed
    Locked<IndexOverlay> overlay;
    Locked<RefinementCache> refinement_cache;
};

// Words only: not empty, and none of the characters of filters, wildcards, folder parts and
// pattern syntax (* : ! $ ' / \ ^ |).
bool is_refinable_query(std::string_view text);

// The slot's list when it was made on this very index for a text that `text` extends.
std::shared_ptr<MatchList const> lookup_refinement(
    std::optional<RefinementEntry> const& slot, std::shared_ptr<GlobalIndex const> const& index, std::string_view text);

// Hits best first; none when cancelled; empty when no index is installed. `now` is in seconds
// since 1970 and `utc_offset` in seconds east of UTC, for the date terms.
std::optional<std::vector<SearchHit>> query_with_overlay(OverlaySearchState& state, std::string_view text, int64_t now,
    int64_t utc_offset, uint8_t match_mode, uint64_t limit, std::atomic<bool> const* cancel);

} // namespace vumo::core::index
