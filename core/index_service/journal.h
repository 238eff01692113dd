#pragma once

// Helpers of following the change journals of the indexed volumes, whose steps (the follow
// callback, sorting a change batch into changes that wait for the index and folders whose
// summaries only need marking, the "index-update" thread, following a volume again after the
// daemon went away on "vumo-index-refollow") are the index service's own, defined in journal.cpp.
//
// The callback runs on the daemon client's threads, possibly for several volumes at once, beside
// the update loop, the refollow threads and the UI.

#include "core/index_service/service.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace vumo::core::index_service {

// Advances `it` and returns a copy of the first path whose location_lookup_key is not in `keys`;
// none when the map is exhausted. Collects the folders of one map that are neither listed in, nor
// ancestors of, another's (whose keys, ancestors included, are `keys`).
template<class Iterator>
std::optional<std::string> next_path_outside_keys(
    Iterator& it, Iterator end, std::unordered_set<std::string> const& keys);

// The location_lookup_key of a path; defined in journal.cpp so that this header stays light.
std::string folder_key(std::string_view path);

template<class Iterator>
std::optional<std::string> next_path_outside_keys(
    Iterator& it, Iterator end, std::unordered_set<std::string> const& keys)
{
    for (; it != end; ++it) {
        std::string const& path = it->first;
        if (!keys.contains(folder_key(path))) {
            std::string found = path;
            ++it;
            return found;
        }
    }
    return std::nullopt;
}

} // namespace vumo::core::index_service
