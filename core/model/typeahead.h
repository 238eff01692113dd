#pragma once

// Type-to-select: the first item, from a start position on and wrapping round, whose name begins
// with what the user typed; names in Chinese characters are also found by their pinyin readings.

#include "core/model/entry.h"
#include "platform/shared_string.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vumo::core {

// The lower-cased pinyin readings of the names seen since the typed text began, by name.
using ReadingCache = std::unordered_map<SharedString, std::vector<std::string>>;

// `query` is already lower-cased. Matches the lower-cased display name when there is one, else
// the folded name. `start` is taken modulo the number of entries.
std::optional<size_t> typeahead_find(std::span<Entry const> entries, std::string_view query, size_t start);

// The same walk, matching the start of a pinyin reading of names that hold Chinese characters.
// A query with any non-ASCII byte matches nothing.
std::optional<size_t> typeahead_match(
    ReadingCache& cache, std::span<Entry const> entries, std::string_view query, size_t start);

// Forgets every name's readings, keeping the storage; called when a new typed text begins.
void clear_reading_cache(ReadingCache& cache);

} // namespace vumo::core
