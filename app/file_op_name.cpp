#include "app/file_op_name.h"

#include "core/internal/wtf8.h"

#include <vector>

namespace vumo::app {

std::optional<std::string_view> path_file_name(std::string_view path)
{
    auto separator = [](char c) { return c == '\\' || c == '/'; };
    // The share of a UNC path and the drive of a drive path are not file names.
    size_t prefix = 0;
    if (path.size() >= 2 && separator(path[0]) && separator(path[1])) {
        size_t component = 0;
        size_t i = 2;
        while (i < path.size() && component < 2) {
            while (i < path.size() && !separator(path[i]))
                ++i;
            ++component;
            while (i < path.size() && separator(path[i]))
                ++i;
        }
        prefix = i;
    } else if (path.size() >= 2 && path[1] == ':') {
        prefix = 2;
    }
    std::vector<std::string_view> components;
    size_t i = prefix;
    while (i < path.size()) {
        while (i < path.size() && separator(path[i]))
            ++i;
        size_t const start = i;
        while (i < path.size() && !separator(path[i]))
            ++i;
        if (i > start) {
            std::string_view const component = path.substr(start, i - start);
            if (component != ".")
                components.push_back(component);
        }
    }
    if (components.empty() || components.back() == "..")
        return std::nullopt;
    return components.back();
}

std::optional<OperationName> entry_file_name(OperationKind kind, std::span<std::string const> items)
{
    if (kind != OperationKind::Copy && kind != OperationKind::Move && kind != OperationKind::Delete
        && kind != OperationKind::Recycle)
        return std::nullopt;
    if (items.empty())
        return std::nullopt;
    auto const name = path_file_name(items.front());
    if (!name)
        return std::nullopt;
    return OperationName { core::internal::lossy_text(*name), items.size() };
}

} // namespace vumo::app
