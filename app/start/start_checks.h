#pragma once

// The redirection-guard and elevation checks of an interactive start, as the start runs them
// (steps before the hand-off), over the real Windows facts.

#include "app/start/hand_off.h"

#include <memory>
#include <string>

namespace vumo::app {

class StartChecks {
public:
    virtual ~StartChecks() = default;
    // The redirection guard, with the relaunch it may make; true when the start ends here. Stores
    // the guard's state for the settings load.
    virtual bool redirection_guard_ends_start() = 0;
    // The elevation check, with the relaunch it may make; none when the start ends here.
    virtual std::optional<ElevationStanding> elevation() = 0;
    // Starts a standard copy with the fact the elevation check found; true when one started.
    virtual bool relaunch_unelevated() = 0;
};

std::unique_ptr<StartChecks> make_start_checks(std::wstring resident_pipe_name);

} // namespace vumo::app
