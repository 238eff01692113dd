#include "core/model/typeahead.h"

#include "core/index/pinyin.h"
#include "core/model/lower_case.h"

#include <algorithm>

namespace vumo::core {

namespace {

// Visits every index once, from start mod n to the end, then from 0 up to it; stops at the first
// for which `match` is true.
template<class Match> std::optional<size_t> first_wrapping(size_t count, size_t start, Match match)
{
    if (count == 0)
        return std::nullopt;
    size_t const first = start % count;
    for (size_t step = 0; step < count; ++step) {
        size_t const i = (first + step) % count;
        if (match(i))
            return i;
    }
    return std::nullopt;
}

} // namespace

std::optional<size_t> typeahead_find(std::span<Entry const> entries, std::string_view query, size_t start)
{
    return first_wrapping(entries.size(), start, [&](size_t i) {
        Entry const& entry = entries[i];
        if (entry.display_name) {
            // Lower-cased only for the entries that have one; plain names use the stored fold.
            std::string_view const shown = *entry.display_name;
            if (!changes_under_lower(shown))
                return shown.starts_with(query);
            return to_lower(shown).starts_with(query);
        }
        return std::string_view(entry.folded_name()).starts_with(query);
    });
}

std::optional<size_t> typeahead_match(
    ReadingCache& cache, std::span<Entry const> entries, std::string_view query, size_t start)
{
    if (std::any_of(query.begin(), query.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return std::nullopt;
    return first_wrapping(entries.size(), start, [&](size_t i) {
        Entry const& entry = entries[i];
        std::string_view const text
            = entry.display_name ? std::string_view(*entry.display_name) : std::string_view(entry.name);
        if (!contains_han(text))
            return false;
        auto found = cache.find(entry.name);
        if (found == cache.end()) {
            std::vector<std::string> readings;
            for (auto& variant : pinyin_readings(text, false))
                readings.push_back(to_lower(variant.text));
            found = cache.emplace(entry.name, std::move(readings)).first;
        }
        return std::any_of(found->second.begin(), found->second.end(),
            [&](std::string const& reading) { return reading.starts_with(query); });
    });
}

void clear_reading_cache(ReadingCache& cache) { cache.clear(); }

} // namespace vumo::core
