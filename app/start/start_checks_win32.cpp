#include "app/settings/settings_store.h"
#include "app/start/start_checks.h"
#include "app/start/start_guards.h"

namespace vumo::app {
namespace {

class WindowsStartChecks final : public StartChecks {
public:
    explicit WindowsStartChecks(std::wstring resident_pipe_name)
        : m_facts(make_windows_start_facts(std::move(resident_pipe_name)))
    {
    }
    bool redirection_guard_ends_start() override
    {
        auto const check = check_redirection_guard(*m_facts);
        set_redirection_guard_state(check.state);
        return check.start == StartGoes::Ends;
    }
    std::optional<ElevationStanding> elevation() override
    {
        auto const check = check_elevation(*m_facts);
        m_shell = check.shell;
        if (check.start == StartGoes::Ends)
            return std::nullopt;
        return ElevationStanding { check.elevated_guest, check.relaunch_tried };
    }
    bool relaunch_unelevated() override { return app::relaunch_unelevated(m_shell, *m_facts); }

private:
    std::unique_ptr<StartFacts> m_facts;
    ElevationShell m_shell = ElevationShell::RunAsUsual;
};

} // namespace

std::unique_ptr<StartChecks> make_start_checks(std::wstring resident_pipe_name)
{
    return std::make_unique<WindowsStartChecks>(std::move(resident_pipe_name));
}

} // namespace vumo::app
