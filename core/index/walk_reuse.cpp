#include "core/index/walk_reuse.h"

#include "core/index/build_items.h"
#include "core/location/remote_address.h"

#include <deque>

namespace vumo::core::index {

PreviousIndexView::PreviousIndexView(PreviousIndex const& previous)
    : m_old(previous.index)
{
    auto const entries = m_old->entries.as_slice();
    uint32_t const count = static_cast<uint32_t>(entries.size());
    m_child_offsets.assign(size_t(count) + 1, 0);
    for (auto const& record : entries) {
        if (record.parent() != no_parent && record.parent() < count)
            ++m_child_offsets[record.parent() + 1];
    }
    for (uint32_t p = 0; p < count; ++p)
        m_child_offsets[p + 1] += m_child_offsets[p];
    m_children.resize(m_child_offsets[count]);
    std::vector<uint32_t> next(m_child_offsets.begin(), m_child_offsets.end() - 1);
    for (uint32_t e = 0; e < count; ++e) {
        auto const parent = entries[e].parent();
        if (parent != no_parent && parent < count)
            m_children[next[parent]++] = e;
    }

    int64_t const cutoff = static_cast<int64_t>(std::min<uint64_t>(m_old->generation, INT64_MAX)) - 3600;
    m_reuse_cutoff = cutoff < 0 ? 0 : cutoff > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(cutoff);
    for (auto const& path : previous.changed_paths)
        m_changed_keys.insert(location_lookup_key(path));
}

std::span<uint32_t const> PreviousIndexView::old_children(uint32_t old_entry) const
{
    if (old_entry + size_t(1) >= m_child_offsets.size())
        return {};
    return std::span<uint32_t const>(m_children)
        .subspan(m_child_offsets[old_entry], m_child_offsets[old_entry + 1] - m_child_offsets[old_entry]);
}

void PreviousIndexView::match_root(GlobalIndex const& index, uint32_t root_entry)
{
    auto const name = entry_name(index, root_entry);
    auto const entries = m_old->entries.as_slice();
    for (uint32_t e = 0; e < entries.size(); ++e) {
        if (entries[e].parent() == no_parent && entry_name(*m_old, e) == name) {
            m_folder_map[root_entry] = e;
            return;
        }
    }
}

void PreviousIndexView::begin_folder(uint32_t folder)
{
    m_names.clear();
    m_matched.clear();
    m_unchanged.clear();
    auto const found = m_folder_map.find(folder);
    if (found == m_folder_map.end())
        return;
    auto const children = old_children(found->second);
    m_names.reserve(children.size());
    for (auto child : children)
        m_names.insert_or_assign(entry_name(*m_old, child), child);
}

bool PreviousIndexView::take_unchanged(uint32_t entry, Entry const& item, std::string_view path)
{
    auto const found = m_names.find(item.name.view());
    if (found == m_names.end())
        return false;
    uint32_t const old_entry = found->second;
    uint32_t const mtime = mtime_of(item.modified);
    auto const children = old_children(old_entry);
    // Only a leaf folder can be judged by its own time: changes deeper down do not touch it.
    bool const unchanged = listing_kind_of(item.kind) == ListingKind::Folder && (item.attributes & 0x400) == 0
        && m_old->entries[old_entry].is_indexed_folder() && mtime != 0 && mtime < m_reuse_cutoff && !children.empty()
        && old_entry < m_old->mtimes.size() && m_old->mtimes[old_entry] == mtime
        && std::none_of(
            children.begin(), children.end(), [&](uint32_t child) { return m_old->entries[child].is_indexed_folder(); })
        && (m_changed_keys.empty() || !m_changed_keys.contains(location_lookup_key(path)));
    (unchanged ? m_unchanged : m_matched).emplace_back(entry, old_entry);
    return unchanged;
}

void PreviousIndexView::end_folder(GlobalIndex& index, BuildProgress& progress)
{
    for (auto const& [entry, old_entry] : m_matched)
        m_folder_map[entry] = old_entry;
    for (auto const& [entry, old_entry] : m_unchanged) {
        auto const children = old_children(old_entry);
        for (auto child : children)
            copy_entry(index, child, entry);
        progress.items_seen.fetch_add(children.size(), std::memory_order_relaxed);
        progress.folders_reused.fetch_add(1, std::memory_order_relaxed);
    }
    m_matched.clear();
    m_unchanged.clear();
}

void PreviousIndexView::copy_unlisted_folder(GlobalIndex& index, uint32_t folder, BuildProgress& progress)
{
    auto const found = m_folder_map.find(folder);
    if (found == m_folder_map.end())
        return;
    uint64_t copied = 0;
    std::deque<std::pair<uint32_t, uint32_t>> queue { { found->second, folder } };
    while (!queue.empty()) {
        auto const [old_folder, new_folder] = queue.front();
        queue.pop_front();
        for (auto child : old_children(old_folder)) {
            auto const added = copy_entry(index, child, new_folder);
            if (!added.added)
                continue;
            ++copied;
            if ((m_old->entries[child].kind() & 0xD) == kind::folder)
                queue.emplace_back(child, added.entry);
        }
    }
    progress.items_seen.fetch_add(copied, std::memory_order_relaxed);
}

PushResult PreviousIndexView::copy_entry(GlobalIndex& index, uint32_t old_entry, uint32_t new_parent) const
{
    GlobalIndex const& old = *m_old;
    // Every flag stays, not-indexed included; summaries do not come along.
    return push_entry(index, new_parent, entry_name(old, old_entry), old.entries[old_entry].kind(),
        entry_size(old, old_entry), old_entry < old.mtimes.size() ? old.mtimes[old_entry] : 0,
        old_entry < old.attributes.size() ? old.attributes[old_entry] : 0);
}

} // namespace vumo::core::index
