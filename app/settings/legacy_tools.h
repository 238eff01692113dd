#pragma once

// The outside programs that older versions switched on with a plain flag: TeraCopy for copies
// and QuickLook for the Space preview. Finding them reads only facts of the machine (environment
// variables, files, registry values, shortcuts) through LegacyToolProbe, so that the order of the
// search is plain logic; the system's probe is in legacy_tools_win32.cpp. Also the reader of
// shortcut files that other parts of the program use.

#include <optional>
#include <string>
#include <string_view>

namespace vumo::app {

struct ShortcutTarget {
    std::string path;
    bool is_folder = false;

    friend bool operator==(ShortcutTarget const&, ShortcutTarget const&) = default;
};

// The target of a shortcut (.lnk) file; none when it cannot be read or names nothing. Any thread
// may call it: it sets COM up on the calling thread for the call and leaves the thread's COM state
// as it found it.
std::optional<ShortcutTarget> resolve_shortcut(std::string_view path);

// The folder of a user's or of all users' start-menu programs below `base` (APPDATA or
// ProgramData).
std::string start_menu_programs(std::string_view base);

enum class RegistryRoot : uint8_t { CurrentUser, LocalMachine };

class LegacyToolProbe {
public:
    virtual ~LegacyToolProbe() = default;
    virtual std::optional<std::string> environment(std::string_view name) const = 0;
    // An existing file, links followed; folders do not count.
    virtual bool is_file(std::string_view path) const = 0;
    // A text value of a registry key, unexpanded; none when missing, of another type, or empty.
    virtual std::optional<std::string> registry_string(
        RegistryRoot root, std::string_view key, std::string_view value) const = 0;
    virtual std::optional<ShortcutTarget> shortcut(std::string_view path) const = 0;
};

LegacyToolProbe const& system_legacy_tool_probe();

// The program's full path, or none when it is not installed where it is looked for.
std::optional<std::string> find_teracopy(LegacyToolProbe const& probe);
std::optional<std::string> find_quicklook(LegacyToolProbe const& probe);

// The command lines that the settings external_copy and external_preview hold; their
// placeholders are filled by the code that runs them.
std::string teracopy_command(std::string_view program);
// A running QuickLook takes the file over its pipe; the program is started when that fails. Without
// a program, the pipe alone, so that a QuickLook started by other means still answers.
std::string quicklook_command(std::optional<std::string_view> program);

} // namespace vumo::app
