#pragma once

// What a walk takes over from the index it replaces. Folders are matched to their old
// counterparts by position: each root by its name, each other folder by its exact name inside a
// matched parent. A leaf folder whose time is the same as before, and old enough, has its old
// children copied instead of being listed; a folder that cannot be listed now keeps its whole
// old subtree. Used on the build thread only.

#include "core/index/build.h"
#include "core/index/storage.h"
#include "core/model/entry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vumo::core::index {

class PreviousIndexView {
public:
    explicit PreviousIndexView(PreviousIndex const& previous);

    // Pairs a new root entry with the old root entry of the very same name.
    void match_root(GlobalIndex const& index, uint32_t root_entry);

    // Before the items of a listed folder: its old children by name, when it has a counterpart.
    void begin_folder(uint32_t folder);
    // A subfolder about to be descended. True when its old children will be copied instead
    // (the caller sends no job); false when it must be listed.
    bool take_unchanged(uint32_t entry, Entry const& item, std::string_view path);
    // After the items: later results can find the matched subfolders' counterparts, and the
    // unchanged ones get their old children.
    void end_folder(GlobalIndex& index, BuildProgress& progress);

    // A folder that could not be listed gets its old subtree, when it has a counterpart.
    void copy_unlisted_folder(GlobalIndex& index, uint32_t folder, BuildProgress& progress);

private:
    std::span<uint32_t const> old_children(uint32_t old_entry) const;
    PushResult copy_entry(GlobalIndex& index, uint32_t old_entry, uint32_t new_parent) const;

    std::shared_ptr<GlobalIndex const> m_old;
    std::vector<uint32_t> m_child_offsets; // one more than the old entry count
    std::vector<uint32_t> m_children; // old entries grouped by parent, ascending
    std::unordered_map<uint32_t, uint32_t> m_folder_map; // new folder entry to old entry
    std::unordered_set<std::string> m_changed_keys;
    // A folder changed within the hour before the old build may have changed again unseen.
    uint32_t m_reuse_cutoff = 0;

    std::unordered_map<std::string_view, uint32_t> m_names; // of the current folder's counterpart
    std::vector<std::pair<uint32_t, uint32_t>> m_matched; // new entry, old entry
    std::vector<std::pair<uint32_t, uint32_t>> m_unchanged;
};

} // namespace vumo::core::index
