#include "core/model/found_items.h"

#include "core/model/lower_case.h"
#include "core/model/sort.h"
#include "platform/utf.h"

#include <algorithm>
#include <utility>

namespace vumo::core {

namespace {

using ItemPtr = std::shared_ptr<FoundItem const>;

// The path up to its last separator of either kind, lower-cased; empty without a separator.
std::string folder_key(std::string_view path)
{
    size_t const separator = path.find_last_of("\\/");
    if (separator == std::string_view::npos)
        return {};
    return to_lower(path.substr(0, separator));
}

std::strong_ordering compare_modified(Entry const& a, Entry const& b)
{
    if (a.modified.has_value() != b.modified.has_value())
        return a.modified.has_value() ? std::strong_ordering::greater : std::strong_ordering::less;
    if (!a.modified)
        return std::strong_ordering::equal;
    return *a.modified <=> *b.modified;
}

template<class Key, class Compare> void stable_sort_by(std::vector<Key>& keyed, bool ascending, Compare compare)
{
    std::stable_sort(keyed.begin(), keyed.end(), [&](Key const& a, Key const& b) {
        auto const order = compare(a, b);
        return ascending ? order < 0 : order > 0;
    });
}

} // namespace

std::vector<ItemPtr> sort_found_items(std::vector<ItemPtr> items, FoundSortKey key, bool ascending)
{
    if (items.size() < 2)
        return items;
    switch (key) {
    case FoundSortKey::Folder: {
        // The key costs a lower-casing of the path: made once per item, not per comparison.
        std::vector<std::pair<std::string, ItemPtr>> keyed;
        keyed.reserve(items.size());
        for (auto& item : items)
            keyed.emplace_back(folder_key(item->path), std::move(item));
        stable_sort_by(
            keyed, ascending, [](auto const& a, auto const& b) { return natural_compare(a.first, b.first); });
        for (size_t i = 0; i < keyed.size(); ++i)
            items[i] = std::move(keyed[i].second);
        return items;
    }
    case FoundSortKey::Name:
        stable_sort_by(
            items, ascending, [](ItemPtr const& a, ItemPtr const& b) { return compare_names(a->entry, b->entry); });
        return items;
    case FoundSortKey::Modified:
        stable_sort_by(
            items, ascending, [](ItemPtr const& a, ItemPtr const& b) { return compare_modified(a->entry, b->entry); });
        return items;
    case FoundSortKey::Size:
        stable_sort_by(
            items, ascending, [](ItemPtr const& a, ItemPtr const& b) { return a->entry.size <=> b->entry.size; });
        return items;
    }
    return items;
}

std::vector<std::string> query_terms(std::string_view query)
{
    std::vector<std::string> terms;
    auto take = [&](std::string_view token) {
        if (token.empty() || token.front() == '!')
            return;
        size_t const first = token.find_first_not_of("^'");
        if (first == std::string_view::npos)
            return;
        token.remove_prefix(first);
        size_t const last = token.find_last_not_of('$');
        if (last == std::string_view::npos)
            return;
        token = token.substr(0, last + 1);
        std::string term = to_lower(token);
        if (!term.empty())
            terms.push_back(std::move(term));
    };
    size_t start = 0;
    size_t i = 0;
    while (i < query.size()) {
        size_t const here = i;
        auto const c = decode_utf8(query, i, Surrogates::Allow);
        if (c && is_white_space(*c)) {
            take(query.substr(start, here - start));
            start = i;
        }
    }
    take(query.substr(start));
    return terms;
}

} // namespace vumo::core
