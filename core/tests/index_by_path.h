#pragma once

// Every entry of an index by its full path, for tests that compare what a build, a walk or a
// merge made with what they expect.

#include "core/index/storage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

namespace vumo::core::index::indexed {

struct Seen {
    uint32_t entry = 0;
    uint8_t kind = 0;
    uint64_t size = 0;
    uint32_t mtime = 0;
};

// Also checks that each parent comes before its children.
inline std::map<std::string, Seen> by_path(GlobalIndex const& index)
{
    std::map<std::string, Seen> seen;
    for (uint32_t e = 0; e < index.entry_count(); ++e) {
        auto const parent = index.entries[e].parent();
        EXPECT_TRUE(parent == no_parent || parent < e) << "entry " << e << " before its parent";
        seen[entry_path(index, e)] = { e, index.entries[e].kind(), entry_size(index, e), index.mtimes[e] };
    }
    return seen;
}

} // namespace vumo::core::index::indexed
