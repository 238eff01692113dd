#include "core/model/selection.h"

#include "core/model/lower_case.h"
#include "core/model/model.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <unordered_map>

namespace vumo::core {

uint64_t next_selection_stamp()
{
    static std::atomic<uint64_t> s_next { 1 };
    return s_next.fetch_add(1, std::memory_order_relaxed);
}

void Selection::select_only(SharedString const& name)
{
    m_selected.clear();
    m_selected.insert(name);
    m_focus = name;
    m_anchor = name;
    mark_changed();
}

void Selection::select_only_at(std::span<Entry const> items, size_t index)
{
    if (index >= items.size())
        return;
    select_only(items[index].name);
}

void Selection::toggle_selection_at(std::span<Entry const> items, size_t index)
{
    if (index >= items.size())
        return;
    auto const& name = items[index].name;
    if (m_selected.erase(name) == 0)
        m_selected.insert(name);
    m_focus = name;
    m_anchor = name;
    mark_changed();
}

void Selection::select_range(std::span<Entry const> items, size_t index, Extend extend)
{
    if (index >= items.size())
        return;
    size_t other_end = index;
    if (m_anchor) {
        auto const found = find_entry_by_name(items, m_anchor->view());
        if (found.found)
            other_end = found.index;
    }
    if (extend == Extend::No)
        m_selected.clear();
    size_t const first = std::min(index, other_end);
    size_t const last = std::max(index, other_end);
    m_selected.reserve(m_selected.size() + (last - first + 1));
    for (size_t i = first; i <= last; ++i)
        m_selected.insert(items[i].name);
    auto const& clicked = items[index].name;
    if (!m_anchor)
        m_anchor = clicked;
    m_focus = clicked;
    mark_changed();
}

void Selection::select_all_items(std::span<Entry const> items)
{
    m_selected.clear();
    m_selected.reserve(items.size());
    for (auto const& item : items)
        m_selected.insert(item.name);
    mark_changed();
}

void Selection::clear_selection()
{
    bool const had_any = !m_selected.empty() || m_anchor.has_value();
    m_selected.clear();
    m_anchor.reset();
    if (had_any)
        mark_changed();
}

void Selection::set_focus_and_anchor(std::optional<SharedString> const& name)
{
    m_focus = name;
    m_anchor = name;
    mark_changed();
}

void Selection::deselect_names(std::span<SharedString const> names)
{
    bool removed = false;
    for (auto const& name : names)
        removed |= m_selected.erase(name) != 0;
    if (removed)
        mark_changed();
}

void Selection::prune_selection(std::span<Entry const> items)
{
    if (m_selected.empty())
        return;
    // One set of the listed names, so the cost is the listing's size plus the selection's, not
    // their product.
    std::unordered_set<std::string_view> listed;
    listed.reserve(items.size());
    for (auto const& item : items)
        listed.insert(item.name.view());
    size_t const before = m_selected.size();
    std::erase_if(m_selected, [&](SharedString const& name) { return !listed.contains(name.view()); });
    if (m_selected.size() != before)
        mark_changed();
}

bool Selection::respell_selection(std::span<Entry const> items)
{
    if (m_selected.empty() && !m_focus && !m_anchor)
        return false;
    // Exact names first; a name listed as written keeps its spelling even when another item
    // differs from it only in case. The case-blind table keeps the first item of each folded name.
    std::unordered_set<std::string_view> exact;
    std::unordered_map<std::string_view, SharedString const*> by_folded;
    exact.reserve(items.size());
    by_folded.reserve(items.size());
    for (auto const& item : items) {
        exact.insert(item.name.view());
        by_folded.try_emplace(item.folded_name(), &item.name);
    }
    auto const new_spelling = [&](SharedString const& name) -> SharedString const* {
        if (exact.contains(name.view()))
            return nullptr;
        auto const found = by_folded.find(to_lower(name.view()));
        return found == by_folded.end() ? nullptr : found->second;
    };

    bool changed = false;
    NameSet respelled;
    respelled.reserve(m_selected.size());
    for (auto const& name : m_selected) {
        if (auto const* spelling = new_spelling(name)) {
            respelled.insert(*spelling);
            changed = true;
        } else {
            respelled.insert(name);
        }
    }
    for (auto* slot : { &m_focus, &m_anchor }) {
        if (!*slot)
            continue;
        if (auto const* spelling = new_spelling(**slot)) {
            *slot = *spelling;
            changed = true;
        }
    }
    if (!changed)
        return false;
    m_selected = std::move(respelled);
    mark_changed();
    return true;
}

} // namespace vumo::core
