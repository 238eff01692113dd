#pragma once

// Work handed to other programs: a terminal opened in a folder, a program started with an
// argument list, a file run through the shell, and a message written into another program's
// named pipe. None of them waits for the program it starts. The texts these calls build are plain
// logic here; the calls themselves are in program_starts_win32.cpp.

#include "platform/error.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::app {

class AppError;

// A terminal command as the settings hold it: a program and the rest. A program in double quotes
// may hold blanks; otherwise it ends at the first white space.
struct TerminalCommand {
    std::string program;
    std::string arguments; // without white space at the start
    friend bool operator==(TerminalCommand const&, TerminalCommand const&) = default;
};
TerminalCommand split_terminal_command(std::string_view text);

// The parameters that open a shell program (cmd, pwsh or powershell, with or without ".exe", in
// any case) as a tab of Windows Terminal in `folder`; none for another program. Windows Terminal
// reads ";" as the end of a command, so each is written "\;"; the folder's trailing backslashes
// are doubled so that they do not escape its closing quote.
std::optional<std::string> terminal_tab_parameters(TerminalCommand const& command, std::string_view folder);
// Whether the program is Windows Terminal itself ("wt" or "wt.exe").
bool is_windows_terminal(std::string_view program);

// Arguments as the shell passes them on: each in double quotes with its trailing backslashes
// doubled (so that they do not escape the closing quote), one blank between them.
std::string shell_parameters(std::vector<std::string> const& arguments);
// One argument by the standard rules of a Windows command line: as it is when it needs no quotes,
// else in double quotes with the backslashes before a quote or the end doubled.
std::string command_line_argument(std::string_view argument);

// Runs `file` through the shell with `parameters` in `folder` (either may be empty); returns once
// the shell has taken the request, without user interface of its own.
Result<void, AppError> shell_execute(std::string_view file, std::string_view parameters, std::string_view folder);
// The terminal command in the folder: a shell program inside Windows Terminal when it is there,
// Windows Terminal itself with "-d ." when it has no arguments, anything else as written.
Result<void, AppError> open_terminal_here(std::string_view command, std::string_view folder);
// A new process of the program (found along PATH without a folder), with the arguments, not
// waited for.
Result<void, AppError> start_program(std::string_view program, std::vector<std::string> const& arguments);
// The file through the shell in its own folder.
Result<void, AppError> run_with_shell(std::string_view file, std::vector<std::string> const& arguments);

// How long a busy pipe is waited for: a program that does not take its pipe within this time is
// treated as not answering, so that the caller (the preview on Space) stays quick.
inline constexpr std::chrono::milliseconds pipe_busy_limit { 200 };
// Writes the whole message into the named pipe; "the pipe stayed busy" (timed out) when every
// instance stayed busy for the limit; a pipe that is not there fails at once.
Result<void, AppError> send_to_pipe(std::string_view pipe, std::span<uint8_t const> message);

} // namespace vumo::app
