#include "core/index/sizes.h"

#include "core/index/file_kinds.h"
#include "core/internal/windows_path.h"
#include "core/location/remote_address.h"
#include "core/model/lower_case.h"
#include "platform/utf.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace vumo::core::index {

namespace {

// Summary slots count allocated bytes with this unit.
constexpr uint64_t summary_cluster_size = 4096;
constexpr size_t max_extension_bytes = 16;

std::string size_class_extension(std::string_view name)
{
    size_t const dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    std::string_view const extension = name.substr(dot + 1);
    if (extension.size() > max_extension_bytes || !is_valid_utf8(extension))
        return {};
    std::string lower(extension);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    return lower;
}

uint64_t allocated_size(uint64_t size, uint64_t cluster_size)
{
    if (cluster_size == 0)
        return size;
    uint64_t const clusters = size / cluster_size + (size % cluster_size != 0 ? 1 : 0);
    if (clusters > std::numeric_limits<uint64_t>::max() / cluster_size)
        return std::numeric_limits<uint64_t>::max();
    return clusters * cluster_size;
}

uint8_t state_byte(Locked<std::vector<uint8_t>> const& states, size_t root)
{
    return states.with_locked(
        [&](std::vector<uint8_t> const& bytes) -> uint8_t { return root < bytes.size() ? bytes[root] : uint8_t(0); });
}

// The overlay keys of a path and of each of its ancestors, the path's own last.
std::vector<std::string> overlay_keys_down_to(std::string_view path)
{
    std::vector<std::string> keys;
    std::string key;
    size_t base = 0;
    for (internal::PathElement const& element : internal::split_windows_path(path).elements) {
        switch (element.kind) {
        case internal::PathElement::Kind::Prefix:
            key += element.text;
            base = key.size();
            break;
        case internal::PathElement::Kind::Root:
            key += '\\';
            base = key.size();
            keys.push_back(key);
            break;
        case internal::PathElement::Kind::CurDir:
        case internal::PathElement::Kind::ParentDir:
        case internal::PathElement::Kind::Normal:
            if (key.size() > base)
                key += '\\';
            key += element.text;
            keys.push_back(key);
            break;
        }
    }
    if (keys.empty() && !key.empty())
        keys.push_back(key);
    return keys;
}

bool is_at_or_below(std::string_view path, std::string_view folder)
{
    return relative_components(path, folder).has_value();
}

constexpr uint32_t cancel_interval = 65536;

// The overlay's changes below the asked folder, by lower-cased component; node 0 is the folder.
struct TrieNode {
    std::unordered_map<std::string, size_t> children;
    bool changed = false;
    bool removed = false;
};

std::vector<TrieNode> change_trie(IndexOverlay const& view, std::string_view folder)
{
    std::vector<TrieNode> nodes(1);
    auto add = [&](std::string_view path, bool removal) {
        auto const components = relative_components(path, folder);
        if (!components || components->empty())
            return;
        size_t node = 0;
        for (std::string const& component : *components) {
            std::string lower = to_lower(component);
            auto const found = nodes[node].children.find(lower);
            if (found != nodes[node].children.end()) {
                node = found->second;
                continue;
            }
            size_t const child = nodes.size();
            nodes[node].children.emplace(std::move(lower), child);
            nodes.emplace_back();
            node = child;
        }
        (removal ? nodes[node].removed : nodes[node].changed) = true;
    };
    for (auto const& [path, upsert] : view.upserts)
        add(path, false);
    for (auto const& [path, stamp] : view.removals)
        add(path, true);
    return nodes;
}

// The summary slot of a folder whose contents are summarised, when it has a usable one.
std::optional<FolderStats> usable_summary(GlobalIndex const& index, uint32_t entry)
{
    auto const entries = index.summary_entries.as_slice();
    auto const at = std::lower_bound(entries.begin(), entries.end(), entry);
    if (at == entries.end() || *at != entry)
        return std::nullopt;
    size_t const first = static_cast<size_t>(at - entries.begin()) * summary_value_count;
    auto const values = index.summary_values.as_slice();
    if (first + summary_value_count > values.size() || values[first + summary::total_bytes] == UINT64_MAX)
        return std::nullopt;
    return folder_stats_of_summary(values.subspan(first).first<summary_value_count>());
}

} // namespace

FolderStats folder_stats_of_summary(std::span<uint64_t const, summary_value_count> values)
{
    FolderStats stats;
    stats.bytes = values[summary::total_bytes];
    stats.allocated = values[summary::allocated_bytes];
    stats.files = values[summary::file_count];
    stats.folders = values[summary::folder_count];
    for (size_t c = 0; c < stats.class_bytes.size(); ++c)
        stats.class_bytes[c] = values[summary::class_bytes + c];
    return stats;
}

void record_folder_change(FolderSizeCache& cache, std::string_view folder)
{
    cache.change_stamps.insert_or_assign(location_lookup_key(folder), ++cache.stamp_counter);
}

void store_computed_folder_size(
    FolderSizeCache& cache, std::string_view folder, uint64_t stamp, uint64_t cluster_size, FolderStats const& stats)
{
    std::string key = location_lookup_key(folder);
    if (auto const changed = cache.change_stamps.find(key);
        changed != cache.change_stamps.end() && changed->second > stamp)
        return;
    cache.computed.insert_or_assign(std::move(key), CachedStats { stamp, cluster_size, stats });
}

std::optional<FolderStats> cached_folder_size(FolderSizeCache const& cache, std::string_view path,
    FolderStats const& index_summary, ClusterCheck check_cluster, uint64_t cluster_size)
{
    std::string const key = location_lookup_key(path);
    std::optional<uint64_t> change_stamp;
    if (auto const changed = cache.change_stamps.find(key); changed != cache.change_stamps.end())
        change_stamp = changed->second;
    bool const cluster_matters = check_cluster == ClusterCheck::Yes && cluster_size != summary_cluster_size;
    if (!change_stamp && !cluster_matters)
        return index_summary;
    auto const computed = cache.computed.find(key);
    if (computed == cache.computed.end())
        return std::nullopt;
    // A walk that read the counter at the very stamp of the last change began after that change.
    if (change_stamp && computed->second.stamp < *change_stamp)
        return std::nullopt;
    if (check_cluster == ClusterCheck::Yes && computed->second.cluster_size != cluster_size)
        return std::nullopt;
    return computed->second.stats;
}

void classify_file_size(FolderStats& stats, std::string_view name, uint64_t size, uint64_t cluster_size, bool offline)
{
    stats.bytes += size;
    if (!offline)
        stats.allocated += allocated_size(size, cluster_size);
    stats.files += 1;
    stats.class_bytes[extension_index_class(size_class_extension(name))] += size;
}

bool ready_for_folder_sizes(IndexReadiness const& readiness, size_t root)
{
    return state_byte(readiness.root_index_states, root) != 0 && state_byte(readiness.root_follow_states, root) != 0;
}

ResolvedEntry resolve_folder_entry(GlobalIndex const& index, std::string_view path, std::atomic<bool> const& cancel)
{
    std::optional<std::vector<std::string>> components;
    std::string_view root;
    for (std::string const& candidate : index.roots) {
        components = relative_components(path, candidate);
        if (components) {
            root = candidate;
            break;
        }
    }
    if (!components)
        return {};

    ResolvedEntry reached;
    size_t matched = 0;
    if (index.child_lists) {
        auto const& roots = index.child_lists->root_entries;
        auto const start
            = std::find_if(roots.begin(), roots.end(), [&](uint32_t e) { return entry_name(index, e) == root; });
        if (start == roots.end())
            return {};
        reached.entry = *start;
        for (std::string const& component : *components) {
            auto const children = entry_children(index, reached.entry);
            auto const next = std::find_if(children.begin(), children.end(),
                [&](uint32_t c) { return components_equal(entry_name(index, c), component); });
            if (next == children.end())
                return { false, reached.entry };
            reached.entry = *next;
            ++matched;
        }
    } else {
        // Parents stand before their children, so one pass in entry order follows the path down.
        auto const entries = index.entries.as_slice();
        bool started = false;
        for (uint32_t e = 0; e < entries.size(); ++e) {
            if (started && matched == components->size())
                break;
            if (e % cancel_interval == 0 && cancel.load(std::memory_order_relaxed))
                return {};
            uint32_t const parent = entries[e].parent();
            if (!started) {
                if (parent == no_parent && entry_name(index, e) == root) {
                    reached.entry = e;
                    started = true;
                }
            } else if (parent == reached.entry && components_equal(entry_name(index, e), (*components)[matched])) {
                reached.entry = e;
                ++matched;
            }
        }
        if (!started)
            return {};
        if (matched < components->size())
            return { false, reached.entry };
    }
    // A link is not followed, and a folder whose contents are left out cannot answer for them.
    reached.found = (index.entries[reached.entry].kind() & (kind::link | kind::not_indexed)) == 0;
    return reached;
}

std::span<uint32_t const> entry_children(GlobalIndex const& index, uint32_t entry)
{
    if (!index.child_lists)
        return {};
    return index.child_lists->children_of(entry);
}

IndexOverlay overlay_view_for_folder(IndexOverlay const& overlay, std::string_view folder)
{
    IndexOverlay view;
    for (auto const& [path, upsert] : overlay.upserts)
        if (is_at_or_below(path, folder))
            view.upserts.emplace(path, upsert);
    for (auto const& [path, stamp] : overlay.removals)
        if (is_at_or_below(path, folder))
            view.removals.emplace(path, stamp);
    // A removed ancestor hides the folder itself.
    if (!overlay.removals.empty())
        for (std::string const& key : overlay_keys_down_to(folder))
            if (auto const removal = overlay.removals.find(key); removal != overlay.removals.end())
                view.removals.insert(*removal);
    view.stamp = overlay.stamp;
    return view;
}

std::optional<FolderSizes> index_folder_sizes(GlobalIndex const& index, std::string_view folder,
    IndexOverlay const& view, SizeDetail detail, uint64_t cluster_size, std::atomic<bool> const& cancel)
{
    if (is_removed(view, folder))
        return std::nullopt;
    auto const resolved = resolve_folder_entry(index, folder, cancel);
    if (!resolved.found)
        return std::nullopt;
    uint32_t const top = resolved.entry;
    bool const detailed = detail == SizeDetail::Detailed;

    std::vector<TrieNode> const trie = change_trie(view, folder);
    bool const any_changes = !trie[0].children.empty();

    auto const entries = index.entries.as_slice();
    uint32_t const count = static_cast<uint32_t>(entries.size());
    // Which subfolder record each counted folder below the asked one adds to, by entry number
    // after the asked folder's; -1 for anything not counted. A parent stands before its
    // children, so one pass in entry order places every entry through its parent's slot.
    std::vector<int32_t> slots(count - top - 1, -1);
    std::unordered_map<uint32_t, size_t> trie_nodes; // entries that the overlay changed below
    FolderSizes sizes;

    for (uint32_t e = top + 1; e < count; ++e) {
        if ((e - top - 1) % cancel_interval == 0 && cancel.load(std::memory_order_relaxed))
            return std::nullopt;
        EntryRecord const record = entries[e];
        uint32_t const parent = record.parent();
        uint8_t const flags = record.kind();
        bool const direct = parent == top;
        int32_t group = -1;
        std::optional<size_t> node;
        if (direct) {
            node = 0;
        } else {
            // An entry before the asked folder cannot lie below it; a damaged table's forward
            // reference finds an unset slot.
            if (parent == no_parent || parent < top || parent >= count)
                continue;
            group = slots[parent - top - 1];
            if (group < 0)
                continue;
            if (any_changes)
                if (auto const found = trie_nodes.find(parent); found != trie_nodes.end())
                    node = found->second;
        }

        bool changed = false;
        if (node && !trie[*node].children.empty()) {
            auto const& children = trie[*node].children;
            if (auto const child = children.find(to_lower(entry_name(index, e))); child != children.end()) {
                if (trie[child->second].removed)
                    continue;
                changed = trie[child->second].changed;
                trie_nodes.emplace(e, child->second);
            }
        }

        if (flags & kind::link)
            continue; // neither counted nor followed

        if (flags & kind::folder) {
            if (direct) {
                if (detailed)
                    sizes.own.folders += 1;
                group = static_cast<int32_t>(sizes.subfolders.size());
                sizes.subfolders.push_back({ .name = std::string(entry_name(index, e)) });
            } else if (detailed) {
                sizes.subfolders[group].stats.folders += 1;
            }
            SubfolderSizes& record_sizes = sizes.subfolders[group];
            if (flags & kind::not_indexed) {
                if (auto const summary = usable_summary(index, e))
                    record_sizes.summarized.push_back({ entry_path(index, e), *summary });
                else
                    record_sizes.walk_paths.push_back(entry_path(index, e));
            } else {
                slots[e - top - 1] = group;
            }
            continue;
        }

        if (changed)
            continue; // the overlay's version is counted below
        uint64_t const size = entry_size(index, e);
        bool const offline = (flags & kind::not_indexed) != 0;
        if (direct) {
            if (detailed)
                classify_file_size(sizes.own, entry_name(index, e), size, cluster_size, offline);
            continue;
        }
        SubfolderSizes& record_sizes = sizes.subfolders[group];
        record_sizes.totals.bytes += size;
        record_sizes.totals.files += 1;
        if (detailed)
            classify_file_size(record_sizes.stats, entry_name(index, e), size, cluster_size, offline);
    }

    // Files the overlay added or changed. In path order, so that subfolders only the overlay
    // knows come in a stable order.
    std::vector<std::pair<std::string_view, EntryMeta const*>> files;
    for (auto const& [path, upsert] : view.upserts)
        if (!upsert.meta.is_folder)
            files.emplace_back(path, &upsert.meta);
    std::sort(files.begin(), files.end());
    for (auto const& [path, meta] : files) {
        auto const components = relative_components(path, folder);
        if (!components || components->empty() || is_removed(view, path))
            continue;
        if (components->size() == 1) {
            if (detailed)
                classify_file_size(sizes.own, components->front(), meta->size, cluster_size, meta->offline);
            continue;
        }
        auto record_sizes = std::find_if(sizes.subfolders.begin(), sizes.subfolders.end(),
            [&](SubfolderSizes const& s) { return components_equal(s.name, components->front()); });
        if (record_sizes == sizes.subfolders.end()) {
            sizes.subfolders.push_back({ .name = components->front() });
            record_sizes = sizes.subfolders.end() - 1;
        }
        // A walk or a summary already covers what lies below those folders.
        if (std::any_of(record_sizes->walk_paths.begin(), record_sizes->walk_paths.end(),
                [&](std::string const& walked) { return is_at_or_below(path, walked); })
            || std::any_of(record_sizes->summarized.begin(), record_sizes->summarized.end(),
                [&](SummarizedFolder const& summarized) { return is_at_or_below(path, summarized.path); }))
            continue;
        record_sizes->totals.bytes += meta->size;
        record_sizes->totals.files += 1;
        if (detailed)
            classify_file_size(record_sizes->stats, components->back(), meta->size, cluster_size, meta->offline);
    }
    return sizes;
}

} // namespace vumo::core::index
