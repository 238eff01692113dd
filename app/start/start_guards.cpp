#include "app/start/start_guards.h"

#include "platform/log.h"

namespace vumo::app {

namespace {

constexpr auto guard_target = "vumo_platform::windows::redirection_guard";
constexpr auto elevation_target = "vumo_platform::windows::elevation";
constexpr std::chrono::milliseconds hand_over_flush { 200 };

// Bit 0 of the redirection trust policy: the policy is enforced, not merely audited.
constexpr uint32_t redirection_trust_enforced = 1;

char const* shell_name(ElevationShell shell)
{
    switch (shell) {
    case ElevationShell::StillElevated:
        return "StillElevated";
    case ElevationShell::NoShell:
        return "NoShell";
    case ElevationShell::RunAsUsual:
        return "RunAsUsual";
    case ElevationShell::ShellUnelevated:
        return "ShellUnelevated";
    }
    return "?";
}

} // namespace

RedirectionGuardCheck check_redirection_guard(StartFacts& facts)
{
    auto flags = facts.redirection_trust_flags();
    if (!flags || !(*flags & redirection_trust_enforced))
        return { RedirectionGuardState::Off, StartGoes::On };

    bool const relaunched = facts.started_by_relaunch();
    if (facts.read_setting_flag("redirection_guard_by_policy")) {
        VUMO_LOG_DEBUG(guard_target, "RedirectionGuard is on by a policy (remembered): not starting again");
        return { RedirectionGuardState::On, StartGoes::On };
    }
    // A copy that was started again never starts a third one: the guard is on for every program.
    if (relaunched) {
        VUMO_LOG_WARN(guard_target,
            "RedirectionGuard is on, also after starting again through the desktop shell, so a policy turns it "
            "on for every program; later starts won't try again. Junctions and symbolic links a standard user "
            "made (Scoop's, for one) can't be opened (os error 448)");
        return { RedirectionGuardState::OnForEveryProgram, StartGoes::On };
    }
    if (facts.desktop_shell() == DesktopShell::None) {
        VUMO_LOG_WARN(guard_target,
            "RedirectionGuard is on (started by an installer?) and there is no desktop shell to start again "
            "from: junctions and symbolic links a standard user made can't be opened (os error 448) until "
            "Vumo is started from the Start menu");
        return { RedirectionGuardState::On, StartGoes::On };
    }
    auto relaunch = facts.relaunch_through_shell();
    if (!relaunch) {
        VUMO_LOG_WARN(guard_target,
            "RedirectionGuard is on and starting again through the desktop shell failed ({}): junctions and "
            "symbolic links a standard user made can't be opened (os error 448) until Vumo is started from "
            "the Start menu",
            relaunch.error());
        return { RedirectionGuardState::On, StartGoes::On };
    }
    VUMO_LOG_INFO(guard_target, "RedirectionGuard is on: started again through the desktop shell");
    facts.flush_log(hand_over_flush);
    return { RedirectionGuardState::On, StartGoes::Ends };
}

ElevationCheck check_elevation(StartFacts& facts)
{
    ElevationCheck check;
    if (!facts.process_is_elevated())
        return check;

    switch (facts.desktop_shell()) {
    case DesktopShell::None:
        check.shell = ElevationShell::NoShell;
        break;
    case DesktopShell::Unelevated:
        check.shell = ElevationShell::ShellUnelevated;
        break;
    case DesktopShell::Elevated:
        VUMO_LOG_INFO(elevation_target, "running as administrator like the desktop shell: starting as usual");
        return check;
    }
    if (facts.started_by_relaunch())
        check.shell = ElevationShell::StillElevated;

    // A resident copy (even a busy one) takes the request; this copy only delivers it.
    if (facts.resident_pipe() == ResidentPipe::Present) {
        check.elevated_guest = true;
        return check;
    }
    if (relaunch_unelevated(check.shell, facts)) {
        facts.flush_log(hand_over_flush);
        check.start = StartGoes::Ends;
        return check;
    }
    check.elevated_guest = true;
    check.relaunch_tried = true;
    return check;
}

std::wstring_view command_line_after_program(std::wstring_view command_line)
{
    size_t i = 0;
    if (!command_line.empty() && command_line[0] == L'"') {
        size_t const close = command_line.find(L'"', 1);
        i = close == std::wstring_view::npos ? command_line.size() : close + 1;
    } else {
        while (i < command_line.size() && command_line[i] != L' ' && command_line[i] != L'\t')
            ++i;
    }
    while (i < command_line.size() && (command_line[i] == L' ' || command_line[i] == L'\t'))
        ++i;
    return command_line.substr(i);
}

bool relaunch_unelevated(ElevationShell shell, StartFacts& facts)
{
    switch (shell) {
    case ElevationShell::RunAsUsual:
        return false;
    case ElevationShell::StillElevated:
    case ElevationShell::NoShell:
        VUMO_LOG_WARN(elevation_target,
            "started as administrator and no standard copy can be started ({}): running without residency",
            shell_name(shell));
        return false;
    case ElevationShell::ShellUnelevated:
        break;
    }
    auto relaunch = facts.relaunch_through_shell();
    if (!relaunch) {
        VUMO_LOG_WARN(elevation_target,
            "started as administrator, and starting again through the desktop shell failed ({}): running "
            "without residency",
            relaunch.error());
        return false;
    }
    VUMO_LOG_INFO(elevation_target, "started as administrator: started again through the desktop shell");
    return true;
}

} // namespace vumo::app
