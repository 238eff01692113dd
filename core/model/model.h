#pragma once

// A pane's listing of one folder: its entries, sorted, shared copy-on-write with the views and
// threads that read them, kept current by the watch's change batches instead of a new listing.
//
// A Listing belongs to its pane and is changed on the UI thread only; batches and entry vectors
// are built on other threads and handed over. Readers hold the vector itself (`entries`) and
// never see it change: a batch goes into a copy when anybody else holds it.

#include "core/model/entry.h"
#include "core/model/sort.h"
#include "platform/shared_string.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace vumo::core {

// The changes of one folder since the last batch. Removals go first, so one item may stand in
// both lists (removed under one spelling, added under another).
struct ChangeBatch {
    std::vector<Entry> upserts; // replace the entry of the same name, or are added
    std::vector<SharedString> removed; // names of items that are gone
};

enum class BatchOutcome : uint8_t {
    Applied = 0,
    Queued = 1, // kept until a complete listing is installed
    RelistNeeded = 2, // too large to apply: the listing is unchanged and the folder must be listed again
};

using EntryVector = std::vector<Entry>;

struct Listing {
    SortSettings sort;
    // Sorted under `sort`, no two entries with one name. Never null.
    std::shared_ptr<EntryVector> entries = std::make_shared<EntryVector>();
    // A complete listing is installed; until then batches wait in `pending`.
    bool loaded = false;
    std::vector<ChangeBatch> pending;
    // Moves whenever the entries or the sort are replaced or a batch is applied.
    uint64_t generation = 0;
};

// Above this many entry visits (changes × entries) a batch costs more than listing again.
constexpr uint64_t max_batch_work = 2'000'000;

// Installs a listing's entries (sorted under `sort`); a complete one replays the waiting batches
// in arrival order, and when one of them is too large the rest are dropped and RelistNeeded says
// so. `entries` may be null for none.
BatchOutcome install_listing(Listing& listing, std::shared_ptr<EntryVector> entries, SortSettings sort, bool loaded);

BatchOutcome apply_listing_changes(Listing& listing, ChangeBatch batch);

struct FoundEntry {
    bool found = false;
    size_t index = 0; // the number of entries when not found
};
// The first entry with exactly this name.
FoundEntry find_entry_by_name(std::span<Entry const> entries, std::string_view name);

} // namespace vumo::core
