#pragma once

// The changes learnt since the index was last built or merged: the facts of every path added or
// changed (upserts) and the paths removed, each with the number of the change that wrote it.
// Readers that answer from the index combine it with the overlay; a merge writes a copy of it
// into a new index, after which what that index holds is pruned from it.
//
// Paths are keyed by their components: "\" and "/" and repeated separators make no difference,
// letter case does. Nothing here locks: the index service keeps the overlay behind a mutex of its
// own, held by every caller of these functions.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vumo::core::index {

// The facts of an entry as the index service last saw them.
struct EntryMeta {
    uint64_t size = 0; // 0 for a folder
    uint64_t modified = 0; // whole seconds since 1970, 0 unknown
    uint8_t attributes = 0; // as the index's attributes column (index_attributes)
    bool is_folder = false;
    bool hidden = false;
    bool offline = false; // a plain file whose data is not on the volume

    friend bool operator==(EntryMeta const&, EntryMeta const&) = default;
};

struct OverlayEntry {
    EntryMeta meta;
    uint64_t stamp = 0; // the overlay's stamp after the change that wrote it

    friend bool operator==(OverlayEntry const&, OverlayEntry const&) = default;
};

struct IndexOverlay {
    std::unordered_map<std::string, OverlayEntry> upserts; // by overlay_key
    // A removed path hides everything below it too.
    std::unordered_map<std::string, uint64_t> removals; // by overlay_key
    uint64_t stamp = 0; // raised by every change recorded
};

// The path as the overlay keys it: its prefix, its root and its components joined by "\".
std::string overlay_key(std::string_view path);

// An upsert with `meta`, a removal without. A path is never left in both maps; upserts below a
// removed folder stay, hidden by is_removed until the folder is added again.
void record_change(IndexOverlay& overlay, std::string_view path, std::optional<EntryMeta> const& meta);

// After an index merged from a copy of the overlay with stamp `through` has been saved: drops
// every change that copy held, except upserts of the paths the merge could not place.
void prune_through(IndexOverlay& overlay, uint64_t through, std::span<std::string const> keep_paths);

// Whether the path or one of its ancestors was removed.
bool is_removed(IndexOverlay const& overlay, std::string_view path);

} // namespace vumo::core::index
