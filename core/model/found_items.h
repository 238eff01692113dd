#pragma once

// Lists of found items gather entries from many folders: they sort by name, by the folder an
// item lies in, by modified time or by size, and a search query gives its plain terms.

#include "core/model/entry.h"
#include "platform/shared_string.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::core {

struct FoundItem {
    SharedString path; // the item's full path
    Entry entry;
};

enum class FoundSortKey : uint8_t { Name = 0, Folder = 1, Modified = 2, Size = 3 };

// The same shares in the new order. Stable in both directions: items that compare equal keep the
// order they came in. Descending reverses the whole comparison, so items without a modified time
// come last.
std::vector<std::shared_ptr<FoundItem const>> sort_found_items(
    std::vector<std::shared_ptr<FoundItem const>> items, FoundSortKey key, bool ascending);

// The plain terms of a query, lower-cased, in their order: tokens split at white space, those
// starting with "!" skipped, leading "^" and "'" and trailing "$" removed, empty ones dropped.
std::vector<std::string> query_terms(std::string_view query);

} // namespace vumo::core
