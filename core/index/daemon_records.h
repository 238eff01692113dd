#pragma once

// The records the index daemon sends to the application: changed paths from a volume's change
// journal and the items of a volume listing. The index reads both, the daemon's pipe carries them.

#include "core/index/change.h"
#include "core/index/storage.h"

#include <cstdint>
#include <string>

namespace vumo::core::index {

// Records of a listing are numbered from 0 in the order sent; a record's parent is the number of
// its folder's record, or `listed_in_root` for an item directly in the volume's root folder.
inline constexpr uint32_t listed_in_root = 0xFFFFFFFF;

// One item of a volume listing, sent folder by folder, breadth first from the root.
struct Listed {
    uint32_t parent = listed_in_root;
    std::string name; // UTF-8
    uint32_t attributes = 0; // Windows file attribute bits
    uint64_t size = 0; // 0 for a folder
    uint32_t mtime = 0; // last write, whole seconds since 1970 UTC; 0 before 1970 or past 32 bits
    bool link = false; // a reparse point standing for another item (symbolic link, junction)
    static constexpr uint32_t in_root = listed_in_root;

    friend bool operator==(Listed const&, Listed const&) = default;
};

} // namespace vumo::core::index
