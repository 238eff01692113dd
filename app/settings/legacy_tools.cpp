#include "app/settings/legacy_tools.h"

#include "platform/data_folders.h"
#include "platform/os_error.h"

#include <initializer_list>
#include <vector>

namespace vumo::app {

namespace {

constexpr std::string_view quicklook_pipe
    = "pipe:\\\\.\\pipe\\QuickLook.App.Pipe.{sid} QuickLook.App.PipeMessages.Toggle|{file}";
constexpr std::string_view quicklook_uninstall_key
    = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QuickLook";
constexpr std::string_view quicklook_uninstall_key_32
    = "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QuickLook";

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The components of a path, so that "C:\Program Files" and "C:\Program Files\" or
// "C:\\Program Files\.\" count as one folder.
std::vector<std::string_view> components(std::string_view path)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !is_separator(path[i]))
            continue;
        auto part = path.substr(start, i - start);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        start = i + 1;
    }
    return parts;
}

std::string joined(std::string path, std::initializer_list<std::string_view> names)
{
    for (auto name : names)
        path = join_path(path, name);
    return path;
}

// Candidates in order, each named once.
class Candidates {
public:
    void add(std::string path)
    {
        auto const parts = components(path);
        for (auto const& earlier : m_paths) {
            if (components(earlier) == parts)
                return;
        }
        m_paths.push_back(std::move(path));
    }
    void add_below(std::optional<std::string> base, std::initializer_list<std::string_view> names)
    {
        if (base)
            add(joined(std::move(*base), names));
    }
    std::optional<std::string> first_file(LegacyToolProbe const& probe) const
    {
        for (auto const& path : m_paths) {
            if (probe.is_file(path))
                return path;
        }
        return std::nullopt;
    }

private:
    std::vector<std::string> m_paths;
};

bool equals_ascii_case_blind(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::string_view file_name(std::string_view path)
{
    auto const last = path.find_last_of("\\/");
    return last == std::string_view::npos ? path : path.substr(last + 1);
}

bool is_quicklook_program(LegacyToolProbe const& probe, std::string_view path)
{
    return equals_ascii_case_blind(file_name(path), "QuickLook.exe") && probe.is_file(path);
}

std::optional<std::string> uninstall_location(LegacyToolProbe const& probe, std::string_view key)
{
    auto value = probe.registry_string(RegistryRoot::CurrentUser, key, "InstallLocation");
    if (!value)
        value = probe.registry_string(RegistryRoot::LocalMachine, key, "InstallLocation");
    return value;
}

// Installers write the folder quoted now and then, and with a blank after it.
std::optional<std::string> quicklook_from_registry(LegacyToolProbe const& probe)
{
    auto location = uninstall_location(probe, quicklook_uninstall_key);
    if (!location || trim_unicode_whitespace(*location).empty())
        location = uninstall_location(probe, quicklook_uninstall_key_32);
    if (!location)
        return std::nullopt;
    auto folder = trim_unicode_whitespace(*location);
    while (!folder.empty() && folder.front() == '"')
        folder.remove_prefix(1);
    while (!folder.empty() && folder.back() == '"')
        folder.remove_suffix(1);
    auto program = join_path(folder, "QuickLook.exe");
    if (!is_quicklook_program(probe, program))
        return std::nullopt;
    return program;
}

std::optional<std::string> quicklook_from_shortcuts(LegacyToolProbe const& probe)
{
    std::vector<std::string> shortcuts;
    if (auto roaming = probe.environment("APPDATA")) {
        auto const programs = start_menu_programs(*roaming);
        shortcuts.push_back(joined(programs, { "QuickLook.lnk" }));
        shortcuts.push_back(joined(programs, { "Startup", "QuickLook.lnk" }));
    }
    if (auto common = probe.environment("ProgramData"))
        shortcuts.push_back(joined(start_menu_programs(*common), { "QuickLook.lnk" }));
    for (auto const& shortcut : shortcuts) {
        if (!probe.is_file(shortcut))
            continue;
        auto target = probe.shortcut(shortcut);
        if (target && is_quicklook_program(probe, target->path))
            return target->path;
    }
    return std::nullopt;
}

} // namespace

std::string start_menu_programs(std::string_view base)
{
    return joined(std::string(base), { "Microsoft", "Windows", "Start Menu", "Programs" });
}

std::optional<std::string> find_teracopy(LegacyToolProbe const& probe)
{
    Candidates candidates;
    for (auto variable : { "ProgramW6432", "ProgramFiles", "ProgramFiles(x86)" })
        candidates.add_below(probe.environment(variable), { "TeraCopy", "TeraCopy.exe" });
    return candidates.first_file(probe);
}

std::optional<std::string> find_quicklook(LegacyToolProbe const& probe)
{
    Candidates candidates;
    candidates.add_below(probe.environment("LOCALAPPDATA"), { "Programs", "QuickLook", "QuickLook.exe" });
    for (auto variable : { "ProgramW6432", "ProgramFiles", "ProgramFiles(x86)" })
        candidates.add_below(probe.environment(variable), { "QuickLook", "QuickLook.exe" });
    auto scoop = probe.environment("SCOOP");
    if (!scoop) {
        if (auto profile = probe.environment("USERPROFILE"))
            scoop = join_path(*profile, "scoop");
    }
    candidates.add_below(std::move(scoop), { "apps", "quicklook", "current", "QuickLook.exe" });
    if (auto found = candidates.first_file(probe))
        return found;
    if (auto found = quicklook_from_registry(probe))
        return found;
    return quicklook_from_shortcuts(probe);
}

std::string teracopy_command(std::string_view program)
{
    return "\"" + std::string(program) + "\" {op} *{list} {dest}";
}

std::string quicklook_command(std::optional<std::string_view> program)
{
    if (!program)
        return std::string(quicklook_pipe);
    return std::string(quicklook_pipe) + " || \"" + std::string(*program) + "\" {file}";
}

} // namespace vumo::app
