#pragma once

// The program's shortcuts: the Start-menu entry and the autostart entry, written to the running
// executable with the program's taskbar identity, and the taskbar pins that are given that
// identity so that a pinned button and the running windows group as one program.
//
// The paths, the test of a pinned shortcut's arguments and the followers' choices are plain
// logic here; the shell links themselves are written in shortcuts_win32.cpp.

#include "platform/error.h"

#include <optional>
#include <string>
#include <string_view>

namespace vumo::app {

class AppError;

// Below a roaming profile folder (APPDATA): the autostart shortcut, the Start-menu shortcut, and
// the folders that hold the user's taskbar pins and the shell's own pins of running programs.
std::string startup_shortcut_path(std::string_view base);
std::string start_menu_shortcut_path(std::string_view base);
std::string taskbar_pins_folder(std::string_view base);
std::string implicit_app_shortcuts_folder(std::string_view base);

// Whether a pinned shortcut's arguments are only words that one start passed on and a pinned
// button must not keep: "--background", "--relaunched", "--after-update" with or without its
// number, and COM's "-embedding". Words are split at white space and stripped of their quotes.
// Arguments that are empty or only white space are no arguments: not transient.
bool arguments_are_transient(std::wstring_view arguments);

// Whether the installer's uninstaller ("unins000.exe", a file, not a link) lies beside the running
// executable: the copy was installed. Looked at once per process.
bool installer_present();

// The program's taskbar identity (app_user_model_id_for the running executable), formed once per
// process.
std::string const& program_app_id();

// What a pinned shortcut to the program needs: the program's ID when it has another (or none),
// and its arguments cleared when they are transient. None when it needs nothing.
struct PinChange {
    bool set_id = false;
    bool clear_arguments = false;
    friend bool operator==(PinChange const&, PinChange const&) = default;
};
std::optional<PinChange> pin_change(std::string_view stored_id, std::wstring_view arguments, std::string_view app_id);

// Whether the taskbar pins are to be visited: the ID they were last given is not this copy's.
bool taskbar_pins_need_id(std::optional<std::string> const& given_id, std::string_view app_id);

// Writes (`on`) a shortcut to the running executable with `arguments`, started in the
// executable's folder and carrying `app_id` (a shortcut whose ID cannot be written is still
// saved, and logged), or removes it (a missing one is no failure). Joins the calling thread's COM
// apartment for the call.
Result<void> write_shortcut(std::string_view link_path, bool on, std::string_view arguments, std::string_view app_id);

// The autostart shortcut (started with "--background") and the Start-menu shortcut below APPDATA;
// VariableMissing when APPDATA is not set.
Result<void, AppError> set_autostart(bool on, std::string_view app_id);
Result<void, AppError> set_start_menu_shortcut(bool on, std::string_view app_id);

// Whether two paths name one file: both resolved to their final form (as given when either cannot
// be), then compared case-blind.
bool paths_name_same_file(std::string_view a, std::string_view b);

// Whether the shortcut at `link` is the program's own: it starts `program`, or there is no such
// file to look at. A file whose target cannot be read is someone else's.
bool shortcut_is_ours(std::string_view program, std::string_view link);

// Gives the user's pinned shortcuts to the running executable (the taskbar's, the shell's own
// pins of running programs, and the Start-menu shortcut) the ID and drops their transient
// arguments, then tells the shell. The number of shortcuts changed; a shortcut that cannot be
// changed is logged and passed over. Fails only when APPDATA is not set or COM cannot be used.
Result<size_t, AppError> give_taskbar_pins_app_id(std::string_view app_id);

} // namespace vumo::app
