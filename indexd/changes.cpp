#include "indexd/changes.h"

#include <algorithm>

namespace vumo::indexd {

namespace {

// Whether `path` is `folder` or lies inside it, comparing whole components.
bool at_or_under(std::string_view path, std::string_view folder)
{
    if (!path.starts_with(folder))
        return false;
    return path.size() == folder.size() || folder.ends_with('\\') || path[folder.size()] == '\\';
}

} // namespace

std::string join_path(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (!path.ends_with('\\'))
        path += '\\';
    path += name;
    return path;
}

std::optional<std::string> const& ParentPathCache::lookup(FileId const& id, ResolveFileId const& resolve)
{
    if (auto const found = m_paths.find(id); found != m_paths.end())
        return found->second;
    if (m_paths.size() >= max_entries)
        m_paths.clear();
    return m_paths.emplace(id, resolve(id)).first->second;
}

void ParentPathCache::forget_under(std::string_view folder)
{
    std::erase_if(m_paths, [&](auto const& entry) { return !entry.second || at_or_under(*entry.second, folder); });
}

std::vector<Change> changes_from_records(std::span<JournalRecord const> records, ParentPathCache& cache,
    ResolveFileId const& resolve, ClientScope const& scope)
{
    std::vector<Change> changes;
    std::unordered_map<std::string, size_t> placed;
    for (JournalRecord const& record : records) {
        if ((record.reason & listed_change_reasons) == 0)
            continue;
        std::optional<std::string> path;
        if (auto const& parent = cache.lookup(record.parent, resolve))
            path = join_path(*parent, record.name);

        bool const folder = (record.attributes & attribute_directory) != 0;
        if (folder && (record.reason & reason_rename_old_name)) {
            // Paths under the folder's old name are stale now; ids that failed to resolve may
            // resolve after the move.
            if (path) {
                cache.forget(record.file);
                cache.forget_under(*path);
            } else {
                cache.clear();
            }
        } else if (folder && (record.reason & reason_file_delete)) {
            cache.forget(record.file);
        }
        if (!path || !is_visible_to_client(scope, *path))
            continue;
        bool const moved_in = folder && (record.reason & reason_rename_new_name);
        if (auto const found = placed.find(*path); found != placed.end()) {
            changes[found->second].moved_in = changes[found->second].moved_in || moved_in;
            continue;
        }
        placed.emplace(*path, changes.size());
        changes.push_back(Change { std::move(*path), moved_in });
    }
    return changes;
}

} // namespace vumo::indexd
