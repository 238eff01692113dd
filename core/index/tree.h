#pragma once

// Downward views of an installed index: the parent-to-children tables made when an index is
// installed, the slot readers take the installed index from, and the items of folders read
// from the index instead of the disk.

#include "core/index/storage.h"

#include <atomic>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

namespace vumo::core::index {

// Three linear passes over the entries; replaces any tables the index had.
ChildLists make_child_lists(GlobalIndex const& index);

// The index readers see. Readers copy the handle and read without a lock; an index is never
// changed once installed, and an old one lives until its last reader lets go.
class InstalledIndex {
public:
    explicit InstalledIndex(std::function<void()> on_change = {})
        : m_on_change(std::move(on_change))
    {
    }
    std::shared_ptr<GlobalIndex const> current() const;

private:
    friend void install_index(InstalledIndex&, GlobalIndex);
    mutable std::shared_mutex m_lock;
    std::shared_ptr<GlobalIndex const> m_current;
    std::function<void()> m_on_change;
};

// Makes the index's child lists, publishes it and then runs the change callback, outside the lock.
void install_index(InstalledIndex& slot, GlobalIndex index);

struct IndexChild {
    std::string name; // as stored
    bool is_folder = false; // folders and links to folders

    friend bool operator==(IndexChild const&, IndexChild const&) = default;
};

struct FolderChildren {
    std::string path; // as requested
    std::vector<IndexChild> children; // in entry order
};

// The items each folder directly holds according to the index, in one pass over the entries
// whatever the number of folders. A folder the index does not hold with its contents (not
// indexed, a file, a link, below no root) gets no answer; of two requests for one folder only
// the later is answered. A cancelled walk answers nothing.
std::vector<FolderChildren> walk_index_subtrees(
    GlobalIndex const& index, std::vector<std::string> const& folders, std::atomic<bool> const& cancel);

} // namespace vumo::core::index
