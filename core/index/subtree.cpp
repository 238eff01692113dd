#include "core/index/subtree.h"

#include "core/index/file_kinds.h"
#include "core/model/lower_case.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace vumo::core::index {

namespace {

constexpr uint32_t cancel_interval = 65536;

// Entry kinds of the file model, by number.
constexpr uint8_t file_link_kind = 0;
constexpr uint8_t folder_kind = 2;
constexpr uint8_t file_kind = 3;

constexpr uint32_t recall_on_data_access = 0x400000;

struct PendingUpsert {
    std::string path; // relative, as spelled
    EntryMeta meta;
};

struct Listing {
    std::vector<std::string> live_folders;
    std::unordered_map<std::string, PendingUpsert> upserts; // by lower-cased relative path
    std::unordered_set<std::string> removed; // lower-cased relative paths
    std::unordered_set<std::string> hidden_folders; // lower-cased; only while upserts are pending
    // Lower-cased folders whose contents the index does not hold; only while upserts are pending.
    std::unordered_set<std::string> unindexed_folders;
    bool show_hidden = false;
    bool record_hidden = false;
    bool* delivered = nullptr;
    SubtreeSink const* sink = nullptr;
};

enum class Visit : uint8_t { Skip, Descend, Stop };

bool is_ready(SubtreeSource const& source)
{
    auto const index_states = source.readiness.root_index_states.with_locked([](auto const& s) { return s; });
    auto const follow_states = source.readiness.root_follow_states.with_locked([](auto const& s) { return s; });
    size_t const known = std::min(index_states.size(), source.root_count);
    // A root that is current only while its journal is followed, and is not followed now.
    for (size_t root = 0; root < known; ++root)
        if (index_states[root] == 1 && (root >= follow_states.size() || follow_states[root] != 1))
            return false;
    auto const first_zero = std::find(index_states.begin(), index_states.begin() + known, uint8_t(0));
    if (static_cast<size_t>(first_zero - index_states.begin()) >= source.root_count)
        return true;
    RebuildStamps const stamps = source.readiness.rebuild_stamps.with_locked([](auto const& s) { return s; });
    return stamps.wanted_valid && stamps.wanted != 0 && stamps.wanted == stamps.finished;
}

std::string join_components(std::vector<std::string> const& components)
{
    std::string joined;
    for (std::string const& component : components) {
        if (!joined.empty())
            joined += '\\';
        joined += component;
    }
    return joined;
}

// The Windows attribute bits of an item from the index's attribute byte and its flags.
uint32_t windows_attributes(uint8_t attributes, bool hidden, bool offline, uint8_t entry_kind)
{
    uint32_t bits = 0;
    if (attributes & 0x1)
        bits |= 0x1; // read-only
    if (attributes & 0x4)
        bits |= 0x4; // system
    if (attributes & 0x8)
        bits |= 0x20; // archive
    if (hidden)
        bits |= 0x2;
    if (offline && entry_kind == file_kind)
        bits |= recall_on_data_access;
    return bits;
}

EntryKind entry_kind_of_number(uint8_t number)
{
    switch (number) {
    case file_link_kind:
        return EntryKind::link(false);
    case file_link_kind + 1:
        return EntryKind::link(true);
    case folder_kind:
        return EntryKind::folder();
    default:
        return EntryKind::file();
    }
}

Entry make_listed_entry(std::string_view name, uint8_t entry_kind, uint64_t size, uint64_t mtime, uint8_t attributes,
    bool hidden, bool offline)
{
    std::optional<FileTime> modified;
    if (mtime != 0)
        modified = file_time_of(static_cast<uint32_t>(std::min<uint64_t>(mtime, 0xFFFFFFFF)));
    return new_entry(name, entry_kind_of_number(entry_kind), size, modified,
        windows_attributes(attributes, hidden, offline, entry_kind));
}

bool deliver(Listing& listing, std::string_view path, Entry const& entry)
{
    *listing.delivered = true;
    return (*listing.sink)(path, entry);
}

// One child of a folder being walked; `path` is the child's relative path on return.
Visit visit_subtree_node(
    Listing& listing, GlobalIndex const& index, uint32_t entry, std::string_view parent_path, std::string& path)
{
    EntryRecord const record = index.entries[entry];
    std::string_view const name = record.name_offset % 4 == 0 ? entry_name(index, entry) : std::string_view();
    path.assign(parent_path);
    if (!path.empty())
        path += '\\';
    path += name;

    uint8_t const flags = record.kind();
    bool const index_folder = (flags & kind::folder) != 0;
    uint8_t entry_kind = (flags & kind::link) ? (index_folder ? 1 : 0) : (index_folder ? folder_kind : file_kind);
    uint64_t size = 0;
    uint64_t mtime = 0;
    uint8_t attributes = 0;
    bool hidden = false;
    bool offline = false;
    bool from_overlay = false;
    if (!listing.removed.empty() || !listing.upserts.empty()) {
        std::string const key = to_lower(path);
        if (listing.removed.contains(key))
            return Visit::Skip;
        if (auto const upsert = listing.upserts.find(key); upsert != listing.upserts.end()) {
            EntryMeta const meta = upsert->second.meta;
            listing.upserts.erase(upsert);
            if (meta.is_folder != index_folder)
                entry_kind = meta.is_folder ? folder_kind : file_kind;
            size = meta.size;
            mtime = meta.modified;
            attributes = meta.attributes;
            hidden = meta.hidden;
            offline = meta.offline;
            from_overlay = true;
        }
    }
    if (!from_overlay) {
        size = entry_size(index, entry);
        mtime = entry < index.mtimes.size() ? index.mtimes[entry] : 0;
        attributes = entry < index.attributes.size() ? index.attributes[entry] : 0;
        hidden = (flags & kind::hidden) != 0;
        offline = (flags & kind::not_indexed) && !(flags & (kind::folder | kind::link));
    }

    if (hidden && !listing.show_hidden) {
        if (listing.record_hidden && entry_kind != file_kind)
            listing.hidden_folders.insert(to_lower(path));
        return Visit::Skip; // and nothing below it
    }

    bool descend = false;
    if (entry_kind == folder_kind) {
        if ((flags & (kind::folder | kind::link | kind::not_indexed)) == kind::folder)
            descend = true;
        else if (flags & kind::not_indexed) {
            if (!is_skipped_system_name(to_lower(name)))
                listing.live_folders.push_back(path);
            if (!listing.upserts.empty())
                listing.unindexed_folders.insert(to_lower(path));
        }
    }
    if (deliver(listing, path, make_listed_entry(name, entry_kind, size, mtime, attributes, hidden, offline)))
        return Visit::Stop;
    return descend ? Visit::Descend : Visit::Skip;
}

// Removed or hidden with a folder above it, or below a folder whose contents the caller lists from
// disk (or, for system folders, not at all): delivering it here would show it twice.
bool left_out_with_ancestor(Listing const& listing, std::string_view path)
{
    for (size_t cut = path.rfind('\\'); cut != std::string_view::npos && cut > 0; cut = path.rfind('\\', cut - 1)) {
        std::string const ancestor = to_lower(path.substr(0, cut));
        if (listing.removed.contains(ancestor) || listing.hidden_folders.contains(ancestor)
            || listing.unindexed_folders.contains(ancestor))
            return true;
    }
    return false;
}

} // namespace

std::optional<std::vector<std::string>> list_index_subtree(SubtreeSource const& source, std::string_view folder,
    ShowHidden show_hidden, std::atomic<bool> const& cancel, SubtreeSink const& sink, bool& delivered)
{
    if (source.readiness.refusal.load() != 0 || !is_ready(source))
        return std::nullopt;
    std::shared_ptr<GlobalIndex const> const index = source.current_index.current();
    if (!index || !index->child_lists)
        return std::nullopt;
    if (source.item_limit && index->entry_count() >= *source.item_limit)
        return std::nullopt;
    IndexOverlay const view = source.overlay.with_locked(
        [&](IndexOverlay const& overlay) { return overlay_view_for_folder(overlay, folder); });
    if (is_removed(view, folder))
        return std::nullopt;
    auto const resolved = resolve_folder_entry(*index, folder, cancel);
    if (!resolved.found)
        return std::nullopt;

    Listing listing;
    listing.delivered = &delivered;
    listing.sink = &sink;
    for (auto const& [key, upsert] : view.upserts) {
        auto const components = relative_components(key, folder);
        if (!components || components->empty())
            continue;
        std::string path = join_components(*components);
        std::string lower = to_lower(path);
        listing.upserts.insert_or_assign(std::move(lower), PendingUpsert { std::move(path), upsert.meta });
    }
    for (auto const& [key, stamp] : view.removals)
        if (auto const components = relative_components(key, folder))
            listing.removed.insert(to_lower(join_components(*components)));
    listing.show_hidden = show_hidden == ShowHidden::Yes;
    listing.record_hidden = !listing.show_hidden && !listing.upserts.empty();

    // All children of a folder go out before any of them is descended.
    struct Pending {
        uint32_t entry;
        std::string path;
    };
    std::vector<Pending> stack { { resolved.entry, {} } };
    std::string path;
    uint64_t visits = 0;
    while (!stack.empty()) {
        Pending const parent = std::move(stack.back());
        stack.pop_back();
        for (uint32_t child : entry_children(*index, parent.entry)) {
            if (++visits % cancel_interval == 0 && cancel.load(std::memory_order_relaxed))
                return std::nullopt;
            switch (visit_subtree_node(listing, *index, child, parent.path, path)) {
            case Visit::Skip:
                break;
            case Visit::Descend:
                stack.push_back({ child, path });
                break;
            case Visit::Stop:
                return std::nullopt;
            }
        }
    }

    // What only the overlay knows. A folder sorts before everything below it.
    std::vector<PendingUpsert> remaining;
    remaining.reserve(listing.upserts.size());
    for (auto& [key, upsert] : listing.upserts)
        remaining.push_back(std::move(upsert));
    listing.upserts.clear();
    std::stable_sort(remaining.begin(), remaining.end(),
        [](PendingUpsert const& a, PendingUpsert const& b) { return a.path < b.path; });
    for (PendingUpsert const& upsert : remaining) {
        if (cancel.load(std::memory_order_relaxed))
            return std::nullopt;
        EntryMeta const& meta = upsert.meta;
        bool const hidden_folder = meta.is_folder && meta.hidden && listing.record_hidden;
        if (left_out_with_ancestor(listing, upsert.path)) {
            if (hidden_folder)
                listing.hidden_folders.insert(to_lower(upsert.path));
            continue;
        }
        if (meta.hidden && !listing.show_hidden) {
            if (hidden_folder)
                listing.hidden_folders.insert(to_lower(upsert.path));
            continue;
        }
        size_t const cut = upsert.path.rfind('\\');
        std::string_view const name
            = cut == std::string::npos ? std::string_view(upsert.path) : std::string_view(upsert.path).substr(cut + 1);
        uint8_t const entry_kind = meta.is_folder ? folder_kind : file_kind;
        Entry const entry = make_listed_entry(
            name, entry_kind, meta.size, meta.modified, meta.attributes, meta.hidden, meta.offline && !meta.is_folder);
        if (deliver(listing, upsert.path, entry))
            return std::nullopt;
    }
    return std::move(listing.live_folders);
}

} // namespace vumo::core::index
