#pragma once

// The decisions of the interactive start that depend only on what they are given: which child
// role the first argument names, the predecessor to wait for after an update, whether a folder
// target gets its shell window, the process's taskbar identity. Pure logic: no Windows header.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vumo::app {

enum class ChildRole : uint8_t { None, ShellHost, ThumbHost, VideoHost };

// The child role that the first argument names exactly; any other first argument (or none) is an
// interactive start.
ChildRole child_role(std::span<std::wstring const> args);
// A shell host started as a warm spare: "--spare" as the second argument, and only there.
bool is_spare_host(std::span<std::wstring const> args);

// The process to wait for after an update: the argument after the first "--after-update", an
// optional "+" and then nothing but decimal digits, within 32 bits. Later occurrences are not
// looked at.
std::optional<uint32_t> after_update_process(std::span<std::wstring const> args);

struct ShellWindowFacts {
    bool path_absolute = false; // a path is present and absolute
    bool background = false;
    bool quit = false;
    bool new_window = false;
    uint8_t target_kind = 2;
    bool bench = false; // a benchmark mode was asked for
    bool no_shell_window_set = false; // VUMO_NO_SHELL_WINDOW exists, whatever its value
};
// Whether the start opens a shell window for its folder target on a thread of its own.
bool wants_shell_window(ShellWindowFacts const& facts);

// The arguments as a log shows them: each quoted, backslashes and quotes escaped, in brackets.
std::string debug_argument_list(std::span<std::wstring const> args);

// The process's taskbar identity: the maker's and the product's names for a copy the installer
// put there, else those names and the 64-bit FNV-1a hash of the executable's lower-cased path in
// 16 lower-case hex digits, so that copies in different folders group apart.
std::string app_user_model_id_for(std::wstring_view executable_path, bool installed);

// Milliseconds since 1970-01-01 UTC from Windows' file time (100 ns units since 1601); a time
// before 1970 counts as 0.
uint64_t unix_millis_from_file_time(uint64_t file_time);

} // namespace vumo::app
