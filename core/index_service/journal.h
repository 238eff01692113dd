#pragma once

// Following the change journals of the indexed volumes: the follow callback of one volume, the
// sorting of a change batch into changes that wait for the index and folders whose summaries only
// need marking, the start of the "index-update" thread, and following a volume again after the
// daemon went away ("vumo-index-refollow").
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

// The follow callback of one volume; the daemon client owns it while the follow lasts.
struct JournalFollower {
    std::weak_ptr<IndexService> service;
    size_t volume = 0; // the position of the volume's root in the service's roots
    // True from the first CaughtUp until the next Lost or Gone.
    std::shared_ptr<std::atomic<bool>> caught_up = std::make_shared<std::atomic<bool>>(false);

    void operator()(FollowEvent event) const;
};

void on_follow_event(JournalFollower const& follower, FollowEvent event);

// The build or excluded folder whose summary stands for a change at `path`; none when the change
// is applied entry by entry. The changed item itself is never taken for a build folder.
std::optional<std::string> summary_folder_for_change(IndexService& service, std::string_view path);

// Body of "vumo-index-refollow": tries to follow the volume again from its saved cursor after 1,
// 2, 4, 8, 15 and 30 seconds, and reports a journal gap when that never works.
void refollow_volume(std::weak_ptr<IndexService> const& service, size_t volume);

// Starts "index-update" unless one is scheduled already. False only when the thread could not be
// started.
bool spawn_index_update(std::shared_ptr<IndexService> const& service);

// Body of every "index-update" thread.
void run_index_update(std::function<void()> const& thread_hook, std::weak_ptr<IndexService> const& service);

// How long ago the current index was built; none without an index, zero when it was stamped
// later than the clock's present.
std::optional<std::chrono::system_clock::duration> index_age(IndexService& service);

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
