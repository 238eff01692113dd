#pragma once

// A small index written as a list of full paths, for tests of readers of the index.

#include "core/index/storage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::core::index::from_paths {

struct Item {
    std::string_view path; // a root such as "C:\", or a root's path with components below it
    uint8_t flags = 0; // kind flags
    uint64_t size = 0;
    uint32_t mtime = 0;
    uint8_t attributes = 0;
};

// Entries in the order listed; every parent must be listed before its children. Returns the
// entries by path.
inline std::map<std::string, uint32_t, std::less<>> add_items(GlobalIndex& index, std::vector<Item> const& items)
{
    std::map<std::string, uint32_t, std::less<>> entries;
    for (Item const& item : items) {
        uint32_t parent = no_parent;
        std::string_view name = item.path;
        size_t const cut = item.path.rfind('\\');
        if (cut != std::string_view::npos && cut + 1 < item.path.size()) {
            std::string_view parent_path = item.path.substr(0, cut);
            if (entries.find(parent_path) == entries.end())
                parent_path = item.path.substr(0, cut + 1); // a drive root keeps its separator
            auto const found = entries.find(parent_path);
            EXPECT_NE(found, entries.end()) << "no parent listed for " << item.path;
            if (found == entries.end())
                continue;
            parent = found->second;
            name = item.path.substr(cut + 1);
        } else {
            index.roots.emplace_back(item.path);
        }
        auto const pushed = push_entry(index, parent, name, item.flags, item.size, item.mtime, item.attributes);
        EXPECT_TRUE(pushed.added) << item.path;
        entries.emplace(std::string(item.path), pushed.entry);
    }
    return entries;
}

// Gives a folder a summary slot whose first value is `bytes` and whose other values are
// `bytes` + their position. Slots must be added in entry order.
inline void add_summary(GlobalIndex& index, uint32_t entry, uint64_t bytes)
{
    index.summary_entries.push(entry);
    for (uint64_t v = 0; v < summary_value_count; ++v)
        index.summary_values.push(v == 0 ? bytes : bytes + v);
}

} // namespace vumo::core::index::from_paths
