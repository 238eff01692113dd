#pragma once

// Where every start of vumo.exe enters the program: the first argument picks the process's role;
// every other start reads its options, gives targets that only File Explorer can show back to it,
// runs --restore-explorer or a command-line benchmark, or hands the options to the interactive
// start. Main thread, once per process. Nothing here sets up the log: the roles run without one.

#include "app/start/start_options.h"

#include <functional>
#include <optional>
#include <span>
#include <string>

namespace vumo::app {

// The interactive start, which owns the options from then on.
using InteractiveStart = std::function<void(StartOptions)>;

// Runs the process's role for the arguments after the program's name and gives the exit code.
int app_main(std::span<std::wstring const> args, InteractiveStart const& start_gui);

// Classifies the start's path: a target only File Explorer can show gives the text to hand back
// to it (This PC and its kin only when the user did not let Vumo open them), the Recycle Bin and an
// accepted This PC clear the path, anything else keeps it as given. A path that is not valid
// Unicode is left alone. `win_e_opens_vumo` is asked only when needed.
std::optional<std::string> classify_start_target(StartOptions& options, std::function<bool()> const& win_e_opens_vumo);

// Set when the start came after an update (and no --background cleared it): the first window that
// opens takes it and restores the last session's windows.
void set_after_update_mark(bool mark);
bool take_after_update_mark();

} // namespace vumo::app
