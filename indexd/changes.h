#pragma once

// Turning journal records into the changed paths a client receives: each record's parent folder
// resolved to a path (through a cache that follows folder renames and deletions), repeated paths
// of one read merged, and whatever the client may not see left out.

#include "indexd/protocol.h"
#include "indexd/usn.h"
#include "indexd/visibility.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace vumo::indexd {

// The journal reasons that change what a listing shows: contents, creation, deletion, renames,
// attributes and times, hard links and reparse points.
inline constexpr uint32_t listed_change_reasons = 0x11B307;
inline constexpr uint32_t reason_file_delete = 0x200;
inline constexpr uint32_t reason_rename_old_name = 0x1000;
inline constexpr uint32_t reason_rename_new_name = 0x2000;
inline constexpr uint32_t attribute_directory = 0x10;

// A file id to its full path ("C:\a\b"), or none when it cannot be found.
using ResolveFileId = std::function<std::optional<std::string>(FileId const&)>;

// The paths of parent folders, for one follower. Ids that failed to resolve are remembered too.
class ParentPathCache {
public:
    static constexpr size_t max_entries = 50'000;

    std::optional<std::string> const& lookup(FileId const& id, ResolveFileId const& resolve);
    void forget(FileId const& id) { m_paths.erase(id); }
    // Drops every entry without a path and every one at or under `folder` (by whole components).
    void forget_under(std::string_view folder);
    void clear() { m_paths.clear(); }
    size_t size() const { return m_paths.size(); }

private:
    std::unordered_map<FileId, std::optional<std::string>, FileIdHash> m_paths;
};

std::vector<Change> changes_from_records(std::span<JournalRecord const> records, ParentPathCache& cache,
    ResolveFileId const& resolve, ClientScope const& scope);

// "C:\" + "a" is "C:\a"; "C:\a" + "b" is "C:\a\b".
std::string join_path(std::string_view folder, std::string_view name);

} // namespace vumo::indexd
