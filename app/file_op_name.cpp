#include "app/file_op_name.h"

#include "core/fs/local_paths.h"
#include "core/internal/wtf8.h"

namespace vumo::app {

std::optional<std::string_view> path_file_name(std::string_view path)
{
    // The drive of a drive path and the share of a UNC path are no file names.
    std::string_view rest = path.substr(core::parse_path_prefix(path).length);
    // Walk back over separators and "." components to the last name.
    while (!rest.empty()) {
        size_t const end = rest.find_last_not_of("\\/");
        if (end == std::string_view::npos)
            return std::nullopt;
        rest = rest.substr(0, end + 1);
        size_t const separator = rest.find_last_of("\\/");
        std::string_view const component = separator == std::string_view::npos ? rest : rest.substr(separator + 1);
        if (component == "..")
            return std::nullopt;
        if (component != ".")
            return component;
        rest = separator == std::string_view::npos ? std::string_view {} : rest.substr(0, separator);
    }
    return std::nullopt;
}

std::optional<OperationName> entry_file_name(fileops::FileOp const& op)
{
    using Tag = fileops::FileOpKind::Tag;
    Tag const tag = op.kind.tag();
    // A deletion counts whether it goes to the recycle bin or for good.
    if (tag != Tag::Copy && tag != Tag::Move && tag != Tag::Delete)
        return std::nullopt;
    std::vector<std::string> const& items = op.kind.items();
    if (items.empty())
        return std::nullopt;
    auto const name = path_file_name(items.front());
    if (!name)
        return std::nullopt;
    return OperationName { core::internal::lossy_text(*name), items.size() };
}

} // namespace vumo::app
