#pragma once

// The folders the user pinned to Quick Access in File Explorer, so that the program can offer
// to bring them into its favourites. Runs on a worker thread, which it may put into a
// single-threaded COM apartment for the call.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vumo {

// The pinned folders in the shell's order (no sorting, no removal of duplicates), or none when
// this Windows cannot tell.
std::optional<std::vector<std::string>> quick_access_pinned_folders();

// One item of the Quick Access folder, its facts read on demand in the order the rule needs them.
struct QuickAccessItem {
    bool folder = false;
    bool stream = false; // a compressed-folder file is both
    std::function<std::optional<bool>()> pinned; // none when the property cannot be read
    std::function<std::optional<std::string>()> path; // none without a file-system path
};
// The rule over the enumeration (`next` gives none at its end): pinned file-system folders; none
// when items were seen but not one carried the property and nothing was found.
std::optional<std::vector<std::string>> pinned_folders_from(
    std::function<std::optional<QuickAccessItem>()> const& next);

} // namespace vumo
