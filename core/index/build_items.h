#pragma once

// The rules by which a build adds one listed item to the index under its folder, shared by the
// listing and the walk. Runs on the build thread only.

#include "core/index/storage.h"
#include "core/model/entry.h"

#include <cstdint>

namespace vumo::core::index {

// How a listing names an item: 0 link to a file, 1 link to a folder, 2 folder, 3 file.
enum class ListingKind : uint8_t {
    FileLink = 0,
    FolderLink = 1,
    Folder = 2,
    File = 3,
};

ListingKind listing_kind_of(EntryKind kind);
ListingKind listing_kind_of(uint32_t attributes, bool link);

// Adds an item under `parent` with its kind flags (offline for files whose data is elsewhere),
// its size (0 for folders and links to folders), its time and its attribute byte. Not added when
// push_entry refuses it.
PushResult add_item(GlobalIndex& index, uint32_t parent, std::string_view name, ListingKind listing, uint64_t size,
    uint32_t mtime, uint32_t attributes);

PushResult add_item(GlobalIndex& index, uint32_t parent, Entry const& item);

// The folder's contents are left out of the index from now on.
void mark_not_indexed(GlobalIndex& index, uint32_t entry);

} // namespace vumo::core::index
