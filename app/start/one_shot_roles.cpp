#include "app/start/one_shot_roles.h"

#include "app/settings/settings_document.h"
#include "app/settings/settings_files.h"
#include "app/settings/settings_store.h"

namespace vumo::app {

namespace {

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

bool is_absolute_path(std::string_view path)
{
    bool const drive = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))
        && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    bool const unc = path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/');
    return drive || unc;
}

// The extension of the path's last component: what follows its last dot, unless that dot opens
// the name.
std::string_view extension_of(std::string_view path)
{
    size_t const slash = path.find_last_of("\\/");
    std::string_view const name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t const dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return name.substr(dot + 1);
}

} // namespace

bool machine_class_arguments_valid(std::span<std::string const> args, bool portable, std::string_view running_exe)
{
    if (args.size() != 2 || portable)
        return false;
    std::string_view const exe = args[1];
    return equal_ignoring_ascii_case(extension_of(exe), "exe") && is_absolute_path(exe)
        && exe.find('"') == std::string_view::npos && equal_ignoring_ascii_case(exe, running_exe);
}

bool turn_off_open_folders_setting(std::string const& settings_path)
{
    if (!path_exists(settings_path))
        return true;
    auto settings = read_settings_file(settings_path);
    if (!settings)
        return false;
    if (!settings->open_folders_in_vumo)
        return true;
    settings->open_folders_in_vumo = false;
    return save_settings(settings_path, *settings).has_value();
}

} // namespace vumo::app
