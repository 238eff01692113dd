#pragma once

// The roles that do one job and end the process with an exit code, without the log and without
// the UI framework. Each reports through its exit code and the standard streams only. A role
// whose part of the program is not in this build says so on the standard error and exits with 1.
//
// `args` are the process's arguments after the program's name, as texts (role_arguments), so
// args[0] is the role's own word. Main thread.

#include <span>
#include <string>
#include <string_view>

namespace vumo::app {

// The program's folder COM class: what --com-check asks COM to start as a local server.
inline constexpr char folder_com_class_id[] = "{DEAB442C-3449-4C4B-BCEA-2406E7EF3D74}";

int run_api_role(std::span<std::string const> args);
int run_index_daemon_role(std::span<std::string const> args);
int run_uninstall_role(std::span<std::string const> args);
int run_pick_file_role();
// 0 when COM starts the folder class as a local server, else 1.
int run_com_check_role();
// --register-elevated and --unregister-elevated: 2 when the arguments are not exactly the running
// executable's own path (or in portable mode), with nothing changed; else 0 or 1.
int run_machine_class_role(std::span<std::string const> args);
// --restore-explorer: gives folder opening back to File Explorer; 0 when both the shell's verbs and
// the setting were put back, else 1.
int run_restore_explorer_role();

// Whether an elevated copy may write the machine-wide class for `args`: exactly one path after the
// role word, naming an absolute path to an .exe without double quotes that is the running
// executable (ASCII letter case aside), and not in portable mode.
bool machine_class_arguments_valid(std::span<std::string const> args, bool portable, std::string_view running_exe);

// Switches open_folders_in_vumo off in the settings file. True when it is off afterwards or there
// is no such file; false when the file cannot be read as settings or cannot be saved.
bool turn_off_open_folders_setting(std::string const& settings_path);

// Writes the line and a line feed to the standard error, attaching to the parent's console when
// the process has no standard output of its own.
void write_error_line(std::string_view line);

// Everything on the standard input until its end; a read error ends it, keeping what came before.
std::string read_standard_input();

} // namespace vumo::app
