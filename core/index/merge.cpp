#include "core/index/merge.h"

#include "core/index/build_folders.h"
#include "core/index/file_kinds.h"
#include "core/model/lower_case.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace vumo::core::index {

namespace {

constexpr uint32_t none = 0xFFFFFFFF;

// One path component of the changes below a root; node 0 stands for the root itself.
struct ChangeNode {
    std::string name; // as the change wrote it
    std::string path; // of the change naming this node; empty for a node made as an ancestor only
    std::optional<EntryMeta> meta; // an upsert names it
    std::unordered_map<std::string, uint32_t> children; // by lower-case name
    uint32_t parent = 0;
    bool removed = false;
};

using ChangeTree = std::vector<ChangeNode>;

std::vector<std::string const*> sorted_keys(auto const& map)
{
    std::vector<std::string const*> keys;
    keys.reserve(map.size());
    for (auto const& [key, _] : map)
        keys.push_back(&key);
    std::sort(keys.begin(), keys.end(), [](auto* a, auto* b) { return *a < *b; });
    return keys;
}

// Paths are matched component by component without regard to letter case, so two spellings
// of one path reach one node; a later upsert there wins.
std::vector<ChangeTree> change_trees(std::vector<std::string> const& roots, IndexOverlay const& changes)
{
    auto const upserts = sorted_keys(changes.upserts);
    auto const removals = sorted_keys(changes.removals);
    std::vector<ChangeTree> trees(roots.size());
    for (size_t t = 0; t < roots.size(); ++t) {
        ChangeTree& tree = trees[t];
        tree.emplace_back();
        auto const place = [&](std::string const& path, EntryMeta const* meta) {
            auto const components = relative_components(path, roots[t]);
            if (!components || components->empty())
                return;
            uint32_t node = 0;
            for (auto const& component : *components) {
                auto key = to_lower(component);
                auto const found = tree[node].children.find(key);
                if (found != tree[node].children.end()) {
                    node = found->second;
                    continue;
                }
                uint32_t const added = static_cast<uint32_t>(tree.size());
                tree[node].children.emplace(std::move(key), added);
                tree.push_back({ component, {}, std::nullopt, {}, node, false });
                node = added;
            }
            if (!meta) {
                tree[node].removed = true;
                return;
            }
            tree[node].meta = *meta;
            tree[node].path = path;
            tree[node].name = components->back();
        };
        for (auto const* key : upserts)
            place(*key, &changes.upserts.at(*key).meta);
        for (auto const* key : removals)
            place(*key, nullptr);
    }
    return trees;
}

void push_size(GlobalIndex& index, uint32_t entry, uint64_t size)
{
    if (size < large_size_mark) {
        index.sizes.push(static_cast<uint32_t>(size));
        return;
    }
    index.sizes.push(large_size_mark);
    index.large_size_entries.push(entry);
    index.large_sizes.push(size);
}

uint32_t seconds_of(uint64_t modified) { return static_cast<uint32_t>(std::min<uint64_t>(modified, 0xFFFFFFFF)); }

} // namespace

std::optional<MergeOutcome> merge_change_batch(GlobalIndex const& base, IndexOverlay const& changes,
    IndexBuildSettings const& settings, std::atomic<bool> const& stop)
{
    auto trees = change_trees(base.roots, changes);
    uint32_t const count = base.entry_count();
    size_t const upsert_count = changes.upserts.size();

    MergeOutcome outcome;
    GlobalIndex& index = outcome.index;
    {
        auto& names = index.names.owned();
        names.reserve(base.names.size() + 16 * upsert_count);
        auto const old_names = base.names.as_slice();
        names.assign(old_names.begin(), old_names.end());
    }
    index.name_block_offsets = IndexColumn<uint32_t>(
        std::vector<uint32_t>(base.name_block_offsets.as_slice().begin(), base.name_block_offsets.as_slice().end()));
    index.name_record_count = base.name_record_count;
    index.entries.owned().reserve(count + upsert_count);
    index.sizes.owned().reserve(count + upsert_count);
    index.mtimes.owned().reserve(count + upsert_count);
    index.attributes.owned().reserve(count + upsert_count);

    std::vector<uint32_t> new_number(count, none);
    std::unordered_map<uint32_t, std::pair<uint32_t, uint32_t>> node_of;
    std::vector<std::vector<uint32_t>> node_entry(trees.size());
    for (size_t t = 0; t < trees.size(); ++t)
        node_entry[t].assign(trees[t].size(), none);
    std::unordered_set<uint32_t> folder_became_file;

    auto const old_entries = base.entries.as_slice();
    for (uint32_t w = 0; w < count; ++w) {
        if (w % 65536 == 0 && stop.load(std::memory_order_relaxed))
            return std::nullopt;
        auto const record = old_entries[w];
        uint32_t const parent = record.parent();
        auto const name = entry_name(base, w);

        uint32_t new_parent = no_parent;
        std::optional<std::pair<uint32_t, uint32_t>> node;
        if (parent == no_parent) {
            auto const root = std::find(base.roots.begin(), base.roots.end(), name);
            if (root != base.roots.end())
                node = std::pair<uint32_t, uint32_t>(static_cast<uint32_t>(root - base.roots.begin()), 0);
        } else {
            // Whole subtrees go with a dropped folder, or one that became a file.
            if (parent >= count || new_number[parent] == none || folder_became_file.contains(parent))
                continue;
            new_parent = new_number[parent];
            if (!node_of.empty()) {
                auto const parent_node = node_of.find(parent);
                if (parent_node != node_of.end()) {
                    auto const [t, n] = parent_node->second;
                    auto const& children = trees[t][n].children;
                    auto const child = children.find(to_lower(name));
                    if (child != children.end())
                        node = std::pair(t, child->second);
                }
            }
        }

        uint8_t kind = record.kind();
        uint32_t name_offset = record.name_offset;
        uint64_t size = entry_size(base, w);
        uint32_t mtime = w < base.mtimes.size() ? base.mtimes[w] : 0;
        uint8_t attributes = w < base.attributes.size() ? base.attributes[w] : 0;
        if (node && node->second != 0) {
            ChangeNode const& change = trees[node->first][node->second];
            if (!change.meta && change.removed)
                continue;
            if (change.meta) {
                EntryMeta const& meta = *change.meta;
                uint8_t next = 0;
                if (meta.is_folder)
                    next
                        = kind::folder | (kind & kind::link) | ((kind & kind::folder) ? (kind & kind::not_indexed) : 0);
                else if (kind & kind::link)
                    next = kind::link;
                else if (meta.offline)
                    next = kind::not_indexed;
                if (meta.hidden)
                    next |= kind::hidden;
                if ((kind & kind::folder) && !meta.is_folder)
                    folder_became_file.insert(w);
                kind = next;
                size = meta.size;
                mtime = seconds_of(meta.modified);
                attributes = meta.attributes;
                // A new spelling, letter case included, gets a record of its own; the old one stays.
                if (change.name != name) {
                    if (change.name.size() > max_name_bytes || index.names.size() >= (uint64_t(1) << 32))
                        return std::nullopt;
                    name_offset = static_cast<uint32_t>(index.names.size());
                    write_name_record(index, change.name);
                }
            }
        }

        uint32_t const added = index.entry_count();
        index.entries.push({ static_cast<uint32_t>(kind) << 28 | (new_parent & no_parent), name_offset });
        push_size(index, added, size);
        index.mtimes.push(mtime);
        index.attributes.push(attributes);
        new_number[w] = added;
        if (node) {
            node_of[w] = *node;
            node_entry[node->first][node->second] = added;
        }
    }

    // Summaries stay with folders that are still folders whose contents are left out.
    auto const summary_entries = base.summary_entries.as_slice();
    auto const summary_values = base.summary_values.as_slice();
    for (size_t k = 0; k < summary_entries.size(); ++k) {
        uint32_t const folder = summary_entries[k];
        uint32_t const now = folder < count ? new_number[folder] : none;
        if (now == none || !index.entries[now].is_unindexed_folder()
            || summary_values.size() < summary_value_count * (k + 1))
            continue;
        index.summary_entries.push(now);
        for (size_t v = 0; v < summary_value_count; ++v)
            index.summary_values.push(summary_values[summary_value_count * k + v]);
    }

    for (size_t t = 0; t < trees.size(); ++t) {
        ChangeTree const& tree = trees[t];
        for (uint32_t n = 1; n < tree.size(); ++n) {
            if (n % 4096 == 0 && stop.load(std::memory_order_relaxed))
                return std::nullopt;
            ChangeNode const& change = tree[n];
            if (!change.meta || node_entry[t][n] != none)
                continue;
            EntryMeta const& meta = *change.meta;
            uint32_t const parent = node_entry[t][change.parent];
            if (parent != none && index.entries[parent].is_indexed_folder()) {
                uint8_t kind = meta.is_folder ? kind::folder : meta.offline ? kind::not_indexed : 0;
                if (meta.hidden)
                    kind |= kind::hidden;
                if (meta.is_folder) {
                    auto const lower = to_lower(change.name);
                    if (is_skipped_system_name(lower) || (settings.skip_build_dirs && is_build_folder_name(lower))
                        || is_excluded_location(settings.excluded_paths, change.path))
                        kind |= kind::not_indexed;
                }
                auto const added = push_entry(
                    index, parent, change.name, kind, meta.size, seconds_of(meta.modified), meta.attributes);
                if (added.added)
                    node_entry[t][n] = added.entry;
                else
                    outcome.unresolved.push_back(change.path);
                continue;
            }
            // Below a removed path the change is simply gone; elsewhere it waits in the overlay.
            bool below_removed = false;
            for (uint32_t up = change.parent;; up = tree[up].parent) {
                if (!tree[up].meta && tree[up].removed) {
                    below_removed = true;
                    break;
                }
                if (up == 0)
                    break;
            }
            if (!below_removed)
                outcome.unresolved.push_back(change.path);
        }
    }

    index.generation = base.generation + 1;
    index.roots = base.roots;
    index.journal_cursors = base.journal_cursors;
    index.settings_fingerprint = base.settings_fingerprint;
    index.skip_build_dirs = base.skip_build_dirs;
    return outcome;
}

} // namespace vumo::core::index
