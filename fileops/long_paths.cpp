#include "fileops/long_paths.h"

#include "core/fs/local_paths.h"
#include "core/location/location.h"
#include "core/location/remote_address.h"
#include "core/model/lower_case.h"
#include "fileops/path_join.h"

namespace vumo::fileops {

namespace {

} // namespace

std::string shorten_long_path(std::string_view path, ShortNameQuery const& short_name)
{
    if (!core::is_long_path(path))
        return std::string(path);
    auto const name = core::last_component(path);
    auto const folder = core::parent_folder(path);
    if (!name.empty() && !folder.empty() && folder != path) {
        if (auto const short_folder = short_name(folder)) {
            auto candidate = path_join(*short_folder, name);
            if (!core::is_long_path(candidate))
                return candidate;
        }
    }
    if (auto const whole = short_name(path); whole && !core::is_long_path(*whole))
        return *whole;
    return std::string(path);
}

std::string shorten_long_path(std::string_view path) { return shorten_long_path(path, system_short_names()); }

size_t ItemKeyHash::operator()(ItemKey const& key) const
{
    return std::hash<std::string>()(key.folder) ^ (std::hash<std::string>()(key.name) * 31);
}

ItemKey item_key(std::string_view folder, std::string_view name)
{
    return { core::location_lookup_key(long_path_name(folder)), core::to_lower(name) };
}

std::optional<ItemKey> item_key_of_path(std::string_view path)
{
    auto const stripped = core::strip_verbatim_prefix(path);
    auto const name = core::last_component(stripped);
    auto const folder = core::parent_folder(stripped);
    if (name.empty() || folder.empty() || folder == stripped)
        return std::nullopt;
    return item_key(folder, name);
}

std::vector<LongPathSubstitution> long_path_substitutions(
    std::vector<std::string> const& paths, ShortNameQuery const& short_name)
{
    std::vector<LongPathSubstitution> substitutions;
    for (auto const& path : paths) {
        if (!core::is_long_path(path))
            continue;
        auto const folder = core::parent_folder(path);
        if (folder.empty() || folder == path)
            continue;
        auto const short_form = short_name(path);
        if (!short_form)
            continue;
        auto const short_leaf = core::last_component(*short_form);
        if (short_leaf.empty())
            continue;
        substitutions.push_back({ item_key(folder, short_leaf), path });
    }
    return substitutions;
}

std::optional<ItemIdListSteps> item_id_list_steps(std::string_view path)
{
    std::string const plain = core::strip_verbatim_prefix(path);
    std::string ancestor = plain;
    while (core::is_long_path(ancestor)) {
        auto const parent = core::parent_folder(ancestor);
        if (parent.empty() || parent == ancestor)
            return std::nullopt;
        ancestor = std::string(parent);
    }
    ItemIdListSteps steps { ancestor, {} };
    std::string_view remaining = std::string_view(plain).substr(ancestor.size());
    while (!remaining.empty()) {
        while (!remaining.empty() && core::is_path_separator(remaining.front()))
            remaining.remove_prefix(1);
        size_t const end = remaining.find_first_of("\\/");
        auto const component = remaining.substr(0, end);
        if (!component.empty())
            steps.names.emplace_back(component);
        remaining = end == std::string_view::npos ? std::string_view() : remaining.substr(end);
    }
    return steps;
}

std::string expand_short_path(std::string_view path)
{
    if (path.find('~') == std::string_view::npos)
        return std::string(path);
    return long_path_name(path);
}

} // namespace vumo::fileops
