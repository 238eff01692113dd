#pragma once

// One changed item on a journaled volume, as the index daemon reports it and as the index service
// queues it for the index.

#include <string>

namespace vumo::core::index {

struct Change {
    std::string path; // the item's full path, WTF-8 so that any name survives
    // A folder that arrived at `path` by a rename or move: its contents are new to the reader.
    bool moved_in = false;

    friend bool operator==(Change const&, Change const&) = default;
};

} // namespace vumo::core::index
