#include "fileops/recycle_undo.h"

#include "core/fs/local_paths.h"
#include "fileops/path_join.h"
#include "fileops/recycle_record.h"

namespace vumo::fileops {

UndoRecord restore_record(std::vector<RecycledItem> const& items, std::optional<std::string> const& folder)
{
    std::vector<MovedItem> moves;
    moves.reserve(items.size());
    for (auto const& item : items)
        moves.push_back({ item.path, folder.value_or(item.deleted_from), item.name });
    return moves.empty() ? UndoRecord::nothing() : UndoRecord::moves(std::move(moves));
}

std::optional<std::string> record_beside_entry(std::string_view entry)
{
    if (!is_purgeable_entry(entry))
        return std::nullopt;
    std::string_view const name = core::last_component(entry);
    std::string_view const folder = core::parent_folder(entry);
    return path_join(folder, "$I" + std::string(name.substr(2)));
}

} // namespace vumo::fileops
