#include "fileops/item_probes.h"

#include "core/fs/local_paths.h"
#include "core/location/location.h"
#include "core/location/remote_address.h"
#include "core/model/lower_case.h"
#include "platform/utf.h"

namespace vumo::fileops {

namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

std::optional<std::string> extension_class(std::string_view path)
{
    auto const name = core::last_component(path);
    if (name.empty() || name == "..")
        return std::nullopt;
    size_t const dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    auto const extension = name.substr(dot + 1);
    if (!is_valid_utf8(extension))
        return std::nullopt;
    return "." + core::to_lower(extension);
}

std::optional<std::string> item_registry_class(std::optional<RegistryItem> const& item, bool background)
{
    if (background)
        return "Directory\\Background";
    if (!item)
        return std::nullopt;
    if (is_valid_utf8(item->path) && core::is_remote_address(item->path))
        return std::nullopt;
    auto const parent = core::parent_location(item->path);
    if (!parent)
        return "Drive";
    if (item->is_folder)
        return "Directory";
    return extension_class(item->path).value_or("*");
}

void push_unique_ignoring_case(std::vector<std::string>& list, std::string name)
{
    if (name.empty())
        return;
    for (auto const& entry : list) {
        if (entry.size() != name.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i)
            same = ascii_lower(entry[i]) == ascii_lower(name[i]);
        if (same)
            return;
    }
    list.push_back(std::move(name));
}

} // namespace vumo::fileops
