#include "core/index/build_folders.h"

#include "core/location/remote_address.h"

#include <algorithm>
#include <array>

namespace vumo::core::index {

namespace {

constexpr std::array<std::string_view, 12> build_folder_names = { ".git", ".venv", ".next", ".nuxt", ".yarn", ".turbo",
    ".gradle", "__pycache__", ".svelte-kit", ".pnpm-store", "node_modules", ".parcel-cache" };

bool is_project_file(std::string_view name)
{
    return name.size() >= 7 && (name.ends_with(".csproj") || name.ends_with(".fsproj") || name.ends_with(".vbproj"));
}

} // namespace

bool is_build_folder_name(std::string_view name)
{
    return std::find(build_folder_names.begin(), build_folder_names.end(), name) != build_folder_names.end();
}

bool is_build_output_folder(std::string_view name, std::vector<std::string> const& siblings)
{
    if (is_build_folder_name(name))
        return true;
    if (name == "bin" || name == "obj")
        return std::any_of(siblings.begin(), siblings.end(), [](auto const& s) { return is_project_file(s); });
    if (name == "target")
        return std::find(siblings.begin(), siblings.end(), "cargo.toml") != siblings.end();
    return false;
}

bool is_excluded_location(std::vector<std::string> const& excluded, std::string_view path)
{
    std::string const key = location_lookup_key(path);
    return std::any_of(excluded.begin(), excluded.end(), [&](auto const& e) { return location_lookup_key(e) == key; });
}

std::optional<std::string> excluded_ancestor(std::vector<std::string> const& excluded, std::string_view path)
{
    std::string const key = location_lookup_key(path);
    for (auto const& e : excluded) {
        std::string const c = location_lookup_key(e);
        if (c.empty() || c == key)
            continue;
        char const separator = split_remote_scheme(c) ? '/' : '\\';
        if (key.size() >= c.size() && key.starts_with(c) && (c.back() == separator || key[c.size()] == separator))
            return e;
    }
    return std::nullopt;
}

} // namespace vumo::core::index
