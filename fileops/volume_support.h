#pragma once

// Questions the fast move, the purge and the bin eviction ask of the system about paths, and the
// names they derive from them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vumo::fileops {

// True only when the item itself (a final link not followed) is not found: its drive, folder,
// server or share does not exist. Other failures, lack of rights among them, give false.
bool path_is_missing(std::string_view path);

// A drive letter path (plain or verbatim) on a removable or fixed drive that is not a folder
// substituted as a drive. A drive whose device target cannot be read counts as real.
bool is_plain_local_drive(std::string_view path);
// The path resolved through links, in verbatim form; none unless it is a verbatim drive path.
std::optional<std::string> final_drive_path(std::string_view path);
// The root of the volume holding the path, ending in a backslash.
std::optional<std::string> volume_root_of(std::string_view path);

// The path's final form and the lookup key of its volume; none for network paths, substituted
// drives and whatever cannot be resolved.
std::optional<std::pair<std::string, std::string>> volume_of_path(std::string_view path);

// One path's directory entry as the file system stores it: the name on disk (a short 8.3 name
// given in the path comes back long), attributes, reparse tag (with the reparse attribute),
// size and last-write time. None when the search fails.
struct DirEntry {
    std::string name;
    uint32_t attributes = 0;
    uint32_t reparse_tag = 0;
    uint64_t size = 0;
    uint64_t last_write = 0; // Windows file time
};
std::optional<DirEntry> find_dir_entry(std::string_view path);

// A directory entry that is a symbolic link or junction (a reparse point whose tag has the name
// surrogate bit), not what it points to.
bool is_link_entry(uint32_t attributes, uint32_t reparse_tag);

// The data file that belongs to a recycle-bin information file: "$Ixyz.txt" gives "$Rxyz.txt";
// any other name comes back as it is.
std::string recycle_data_name(std::string_view info_name);

} // namespace vumo::fileops
