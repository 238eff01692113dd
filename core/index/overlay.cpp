#include "core/index/overlay.h"

#include "core/internal/windows_path.h"

#include <unordered_set>

namespace vumo::core::index {

namespace {

struct KeyParts {
    std::string key;
    size_t base = 0; // the length of the prefix and root
    std::vector<size_t> ends; // where each component ends in `key`
};

KeyParts key_parts(std::string_view path)
{
    KeyParts parts;
    for (internal::PathElement const& element : internal::split_windows_path(path).elements) {
        switch (element.kind) {
        case internal::PathElement::Kind::Prefix:
            parts.key += element.text;
            parts.base = parts.key.size();
            break;
        case internal::PathElement::Kind::Root:
            parts.key += '\\';
            parts.base = parts.key.size();
            break;
        case internal::PathElement::Kind::CurDir:
        case internal::PathElement::Kind::ParentDir:
        case internal::PathElement::Kind::Normal:
            if (parts.key.size() > parts.base)
                parts.key += '\\';
            parts.key += element.text;
            parts.ends.push_back(parts.key.size());
            break;
        }
    }
    return parts;
}

} // namespace

std::string overlay_key(std::string_view path) { return key_parts(path).key; }

void record_change(IndexOverlay& overlay, std::string_view path, std::optional<EntryMeta> const& meta)
{
    uint64_t const stamp = ++overlay.stamp;
    std::string key = overlay_key(path);
    if (meta) {
        overlay.removals.erase(key);
        overlay.upserts.insert_or_assign(std::move(key), OverlayEntry { *meta, stamp });
    } else {
        overlay.upserts.erase(key);
        overlay.removals.insert_or_assign(std::move(key), stamp);
    }
}

void prune_through(IndexOverlay& overlay, uint64_t through, std::span<std::string const> keep_paths)
{
    std::unordered_set<std::string> keep;
    for (std::string const& path : keep_paths)
        keep.insert(overlay_key(path));
    std::erase_if(overlay.upserts,
        [&](auto const& item) { return item.second.stamp <= through && (keep.empty() || !keep.contains(item.first)); });
    std::erase_if(overlay.removals, [&](auto const& item) { return item.second <= through; });
    overlay.upserts.rehash(0);
    overlay.removals.rehash(0);
}

bool is_removed(IndexOverlay const& overlay, std::string_view path)
{
    if (overlay.removals.empty())
        return false;
    KeyParts const parts = key_parts(path);
    // The path itself, then each ancestor: dropping the last component each time, down to the
    // prefix and root alone (or to nothing, for a relative path).
    std::string candidate = parts.key;
    for (size_t i = parts.ends.size(); i-- > 0;) {
        candidate.resize(parts.ends[i]);
        if (overlay.removals.contains(candidate))
            return true;
    }
    if (parts.ends.empty())
        return overlay.removals.contains(parts.key);
    candidate.resize(parts.base);
    return overlay.removals.contains(candidate);
}

} // namespace vumo::core::index
