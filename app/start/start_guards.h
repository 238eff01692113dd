#pragma once

// Two checks an interactive start makes before any window exists, because each makes the process
// a poor resident copy:
//
// - The redirection guard: a mitigation under which junctions and symbolic links a standard user
//   made cannot be opened (os error 448). The start tries once to begin again through the desktop
//   shell, and remembers when the guard is on even in a copy started that way (then a policy turns
//   it on for every program, and later starts stop trying).
// - Elevation: a copy running as administrator under a desktop shell that is not elevated must not
//   become the resident copy. It hands its request to a resident copy, or starts a standard copy
//   through the desktop shell, or runs without residency.
//
// The decisions are pure logic over StartFacts; the real facts come from Windows
// (start_guards_win32.cpp), fakes from the tests. A start by COM skips both checks (the caller's
// business). Main thread, before the UI framework.

#include "app/settings/settings_store.h"
#include "platform/error.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vumo::app {

// The fact about the desktop shell that decides whether a standard copy may be started.
enum class ElevationShell : uint8_t {
    StillElevated = 0, // this copy was started again already and is still elevated
    NoShell = 1, // there is no desktop shell window
    RunAsUsual = 2, // no relaunch wanted
    ShellUnelevated = 3, // the desktop shell's process is not elevated, or cannot be examined
};

// What Windows shows of the desktop shell window.
enum class DesktopShell : uint8_t {
    None,
    Unelevated, // also: its process id is 0, or it cannot be opened or examined
    Elevated,
};

// Whether another copy's resident pipe exists.
enum class ResidentPipe : uint8_t {
    Absent, // no pipe of that name (ERROR_FILE_NOT_FOUND)
    Present, // it exists, perhaps busy
};

// What the checks ask of the system; each is asked only when the decision needs it.
class StartFacts {
public:
    virtual ~StartFacts() = default;
    // The process's redirection trust policy flags; none when the query fails.
    virtual std::optional<uint32_t> redirection_trust_flags() = 0;
    // Whether the command line holds --relaunched.
    virtual bool started_by_relaunch() = 0;
    // A boolean setting read straight from the settings file (false when absent or unreadable).
    virtual bool read_setting_flag(std::string_view key) = 0;
    virtual DesktopShell desktop_shell() = 0;
    virtual bool process_is_elevated() = 0;
    virtual ResidentPipe resident_pipe() = 0;
    // Starts this executable again through the desktop shell, with --relaunched in front of this
    // process's arguments; the error text on failure.
    virtual Result<void> relaunch_through_shell() = 0;
    virtual void flush_log(std::chrono::milliseconds limit) = 0;
};

// The command line after the program's name, unchanged, as Windows splits the name off (up to
// the closing quote of a quoted name, else up to the first space or tab; the blanks that follow
// are skipped): what a copy started again is given after --relaunched.
std::wstring_view command_line_after_program(std::wstring_view command_line);

// The Windows facts. `resident_pipe_name` is the full name of the resident pipe (\\.\pipe\...).
std::unique_ptr<StartFacts> make_windows_start_facts(std::wstring resident_pipe_name);

// Whether the start goes on in this process or ends because another copy carries on.
enum class StartGoes : uint8_t {
    On,
    Ends,
};

struct RedirectionGuardCheck {
    RedirectionGuardState state = RedirectionGuardState::NotDetermined;
    StartGoes start = StartGoes::On;
};

// The redirection guard check, with the relaunch it may make. The caller stores `state` for the
// settings load (set_redirection_guard_state).
RedirectionGuardCheck check_redirection_guard(StartFacts& facts);

struct ElevationCheck {
    StartGoes start = StartGoes::On;
    // This elevated copy may deliver a request to a resident copy but may not own the pipe.
    bool elevated_guest = false;
    // A relaunch without elevation was tried in this start already.
    bool relaunch_tried = false;
    // The fact to hand to relaunch_unelevated when the hand-off tries once more.
    ElevationShell shell = ElevationShell::RunAsUsual;
};

// The elevation check, with the relaunch it may make.
ElevationCheck check_elevation(StartFacts& facts);

// Starts a standard copy when the fact allows it (ShellUnelevated), logging why not otherwise;
// true when one was started.
bool relaunch_unelevated(ElevationShell shell, StartFacts& facts);

} // namespace vumo::app
