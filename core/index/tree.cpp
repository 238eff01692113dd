#include "core/index/tree.h"

#include "core/model/lower_case.h"

#include <algorithm>
#include <bit>
#include <mutex>
#include <unordered_map>

namespace vumo::core::index {

ChildLists make_child_lists(GlobalIndex const& index)
{
    auto const entries = index.entries.as_slice();
    size_t const words = (entries.size() + 63) / 64;
    ChildLists lists;
    lists.parent_bits.assign(words, 0);
    for (size_t e = 0; e < entries.size(); ++e) {
        uint32_t const p = entries[e].parent();
        if (p == no_parent)
            lists.root_entries.push_back(static_cast<uint32_t>(e));
        else if (p / 64 < words)
            lists.parent_bits[p / 64] |= uint64_t(1) << (p % 64);
    }
    lists.word_ranks.resize(words);
    uint32_t parents = 0;
    for (size_t w = 0; w < words; ++w) {
        lists.word_ranks[w] = parents;
        parents += static_cast<uint32_t>(std::popcount(lists.parent_bits[w]));
    }
    auto rank_of = [&](uint32_t p) -> std::optional<uint32_t> {
        if (p == no_parent || p / 64 >= words)
            return std::nullopt;
        uint64_t const bits = lists.parent_bits[p / 64];
        uint64_t const bit = uint64_t(1) << (p % 64);
        if ((bits & bit) == 0)
            return std::nullopt;
        return lists.word_ranks[p / 64] + static_cast<uint32_t>(std::popcount(bits & (bit - 1)));
    };
    lists.child_offsets.assign(size_t(parents) + 1, 0);
    for (auto const& entry : entries)
        if (auto const rank = rank_of(entry.parent()))
            ++lists.child_offsets[*rank + 1];
    for (size_t r = 1; r <= parents; ++r)
        lists.child_offsets[r] += lists.child_offsets[r - 1];
    std::vector<uint32_t> positions = lists.child_offsets;
    lists.children.assign(lists.child_offsets[parents], 0);
    for (size_t e = 0; e < entries.size(); ++e)
        if (auto const rank = rank_of(entries[e].parent()))
            lists.children[positions[*rank]++] = static_cast<uint32_t>(e);
    return lists;
}

std::shared_ptr<GlobalIndex const> InstalledIndex::current() const
{
    std::shared_lock lock(m_lock);
    return m_current;
}

void install_index(InstalledIndex& slot, GlobalIndex index)
{
    index.child_lists = make_child_lists(index);
    auto shared = std::make_shared<GlobalIndex const>(std::move(index));
    std::shared_ptr<GlobalIndex const> old;
    {
        std::unique_lock lock(slot.m_lock);
        old = std::exchange(slot.m_current, std::move(shared));
    }
    // The old index (and the file map behind it) may be the last reference here: let it go
    // outside the lock.
    old.reset();
    if (slot.m_on_change)
        slot.m_on_change();
}

namespace {

struct RequestNode {
    std::optional<size_t> request;
    std::unordered_map<std::string, size_t> children;
};

} // namespace

std::vector<FolderChildren> walk_index_subtrees(
    GlobalIndex const& index, std::vector<std::string> const& folders, std::atomic<bool> const& cancel)
{
    std::vector<RequestNode> nodes;
    std::vector<std::pair<std::string, size_t>> root_keys;
    bool any = false;
    for (size_t r = 0; r < folders.size(); ++r) {
        for (auto const& root : index.roots) {
            auto const components = relative_components(folders[r], root);
            if (!components)
                continue;
            auto key = std::find_if(root_keys.begin(), root_keys.end(), [&](auto const& k) { return k.first == root; });
            size_t node;
            if (key == root_keys.end()) {
                node = nodes.size();
                nodes.emplace_back();
                root_keys.emplace_back(root, node);
            } else {
                node = key->second;
            }
            for (auto const& component : *components) {
                auto lower = to_lower(component);
                auto const found = nodes[node].children.find(lower);
                if (found != nodes[node].children.end()) {
                    node = found->second;
                } else {
                    size_t const child = nodes.size();
                    nodes.emplace_back();
                    nodes[node].children.emplace(std::move(lower), child);
                    node = child;
                }
            }
            nodes[node].request = r;
            any = true;
            break;
        }
    }
    if (!any)
        return {};

    auto const entries = index.entries.as_slice();
    std::vector<std::optional<std::vector<IndexChild>>> found(folders.size());
    std::vector<uint64_t> matched((entries.size() + 63) / 64, 0);
    std::vector<std::pair<uint32_t, size_t>> visited;
    for (uint32_t n = 0; n < entries.size(); ++n) {
        if (n % 65536 == 0 && cancel.load(std::memory_order_relaxed))
            return {};
        EntryRecord const entry = entries[n];
        std::string_view const name = entry_name(index, n);
        size_t node;
        if (entry.parent() == no_parent) {
            auto const key
                = std::find_if(root_keys.begin(), root_keys.end(), [&](auto const& k) { return k.first == name; });
            if (key == root_keys.end())
                continue;
            node = key->second;
        } else {
            uint32_t const p = entry.parent();
            if (p / 64 >= matched.size() || (matched[p / 64] & (uint64_t(1) << (p % 64))) == 0)
                continue;
            auto const at = std::lower_bound(
                visited.begin(), visited.end(), p, [](auto const& pair, uint32_t value) { return pair.first < value; });
            if (at == visited.end() || at->first != p)
                continue;
            RequestNode const& parent_node = nodes[at->second];
            if (parent_node.request && found[*parent_node.request])
                found[*parent_node.request]->push_back({ std::string(name), (entry.kind() & kind::folder) != 0 });
            auto const child = parent_node.children.find(to_lower(name));
            if (child == parent_node.children.end())
                continue;
            node = child->second;
        }
        if (nodes[node].request && entry.is_indexed_folder())
            found[*nodes[node].request].emplace();
        matched[n / 64] |= uint64_t(1) << (n % 64);
        visited.emplace_back(n, node);
    }
    std::vector<FolderChildren> result;
    for (size_t r = 0; r < folders.size(); ++r)
        if (found[r])
            result.push_back({ folders[r], std::move(*found[r]) });
    return result;
}

} // namespace vumo::core::index
