#include "core/media/media_key.h"

#include <vector>

namespace vumo::core {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Calls `visit` with the number of leading separators (0, 1 or 2 for two or more) and then with
// each non-empty component in order; stops when `visit` returns false.
template<class Visit> void walk_components(std::string_view path, Visit visit)
{
    size_t i = 0;
    while (i < path.size() && is_separator(path[i]))
        ++i;
    if (!visit(std::string_view(i == 0 ? "" : i == 1 ? "\\" : "\\\\")))
        return;
    while (i < path.size()) {
        size_t end = i;
        while (end < path.size() && !is_separator(path[end]))
            ++end;
        if (end > i && !visit(path.substr(i, end - i)))
            return;
        i = end;
        while (i < path.size() && is_separator(path[i]))
            ++i;
    }
}

size_t mix(size_t seed, size_t value) { return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2)); }

size_t cached_picture_hash(MediaKey const& key)
{
    size_t h = path_hash(key.path);
    h = mix(h, std::hash<uint64_t> {}(key.file_size));
    h = mix(h, key.modified ? std::hash<int64_t> {}(*key.modified) : 0x5bd1e995);
    return mix(h, key.size);
}

} // namespace

bool same_path(std::string_view a, std::string_view b)
{
    std::vector<std::string_view> left;
    walk_components(a, [&](std::string_view part) {
        left.push_back(part);
        return true;
    });
    size_t i = 0;
    bool same = true;
    walk_components(b, [&](std::string_view part) {
        if (i >= left.size() || left[i] != part) {
            same = false;
            return false;
        }
        ++i;
        return true;
    });
    return same && i == left.size();
}

size_t path_hash(std::string_view path)
{
    size_t h = 0xcbf29ce484222325ull;
    walk_components(path, [&](std::string_view part) {
        h = mix(h, std::hash<std::string_view> {}(part));
        return true;
    });
    return h;
}

bool same_cached_picture(MediaKey const& a, MediaKey const& b)
{
    return a.file_size == b.file_size && a.size == b.size && a.modified == b.modified && same_path(a.path, b.path);
}

size_t CachedPictureHash::operator()(MediaKey const& key) const { return cached_picture_hash(key); }

size_t MediaKeyHash::operator()(MediaKey const& key) const
{
    return mix(cached_picture_hash(key), static_cast<size_t>(key.kind));
}

bool operator==(MediaKey const& a, MediaKey const& b) { return a.kind == b.kind && same_cached_picture(a, b); }

} // namespace vumo::core
