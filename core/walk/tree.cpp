#include "core/walk/tree.h"

#include "core/index/file_kinds.h"
#include "core/model/file_attributes.h"

namespace vumo::core {

bool is_descendable_folder(Entry const& entry)
{
    if (!entry.kind.is_folder())
        return false;
    if (is_skipped_system_name(entry.folded_name()))
        return false;
    uint32_t constexpr hidden_system = file_attribute::hidden | file_attribute::system;
    return (entry.attributes & hidden_system) != hidden_system;
}

std::optional<std::string_view> path_parent_text(std::string_view path)
{
    size_t const slash = path.rfind('\\');
    if (slash == std::string_view::npos)
        return std::nullopt;
    return path.substr(0, slash);
}

} // namespace vumo::core
