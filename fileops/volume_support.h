#pragma once

// Questions the fast move, the purge and the bin eviction ask of the system about paths, and the
// names they derive from them.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

struct MovedItem {
    std::string path;
    std::string text;
};

struct MovedItemNames {
    std::string text;
    std::string parent;
    std::string file_name;
};

// Walks moved items and gives the names of each that has both a parent folder and a file name;
// the others are skipped.
class MovedItemNamesWalk {
public:
    explicit MovedItemNamesWalk(std::vector<MovedItem> const& items)
        : m_items(items)
    {
    }
    std::optional<MovedItemNames> next();

private:
    std::vector<MovedItem> const& m_items;
    size_t m_next = 0;
};

// The data file that belongs to a recycle-bin information file: "$Ixyz.txt" gives "$Rxyz.txt";
// any other name comes back as it is.
std::string recycle_data_name(std::string_view info_name);

} // namespace vumo::fileops
