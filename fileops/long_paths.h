#pragma once

// Paths for the shell's interfaces. The engine's own file work takes paths of any length, but
// shell items, the copy engine and change notices want paths within the classic limit of 259
// UTF-16 units; a longer path reaches them in a short (8.3) form, and what the shell reports back
// is matched to the full path by an item key.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _ITEMIDLIST;

namespace vumo::fileops {

// The short (8.3) form of a path, when it has one that is shorter.
using ShortNameQuery = std::function<std::optional<std::string>(std::string_view path)>;
ShortNameQuery system_short_names();

// A path the shell can take: the path itself when it is not long; else its folder's short form
// joined with the item's own name, when that fits; else the whole path's short form, when that
// fits; else the path unchanged (and the shell call may fail on it).
std::string shorten_long_path(std::string_view path, ShortNameQuery const& short_name);
std::string shorten_long_path(std::string_view path);

// How an item that the shell reports is recognised: the lookup key of its folder in long form and
// its name in lower case.
struct ItemKey {
    std::string folder;
    std::string name;
    friend bool operator==(ItemKey const&, ItemKey const&) = default;
};
struct ItemKeyHash {
    size_t operator()(ItemKey const& key) const;
};

// The folder's long form comes from the system; a folder it cannot expand is taken as it is.
ItemKey item_key(std::string_view folder, std::string_view name);
// The key of a full path, split into its folder and name; none without both.
std::optional<ItemKey> item_key_of_path(std::string_view path);

// What a long item is called in the shell's reports, and its full path.
struct LongPathSubstitution {
    ItemKey key; // its folder and the name of its short form
    std::string path;
};
// The substitutions of the long paths among `paths` that have a short form, in order.
std::vector<LongPathSubstitution> long_path_substitutions(
    std::vector<std::string> const& paths, ShortNameQuery const& short_name);

// The long form of a path through GetLongPathNameW, without a verbatim prefix; the path as it is
// when the system cannot expand it.
std::string long_path_name(std::string_view path);
// The long form of a path that holds "~" (it may be a short name); any other path as it is.
std::string expand_short_path(std::string_view path);

// How a path is parsed past the limit: the deepest ancestor the shell can take in one piece and the
// names below it, in order. None when even the first component is too long.
struct ItemIdListSteps {
    std::string ancestor;
    std::vector<std::string> names;
    friend bool operator==(ItemIdListSteps const&, ItemIdListSteps const&) = default;
};
std::optional<ItemIdListSteps> item_id_list_steps(std::string_view path);

// The shell's absolute item id list of any path, built past the classic limit one name at a time;
// the caller frees it with ILFree. None when the shell cannot parse it.
_ITEMIDLIST* item_id_list_for_path(std::string_view path);

} // namespace vumo::fileops
