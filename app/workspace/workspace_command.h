#pragma once

// The commands that menu rows of a window carry, and the rows themselves: a translated label and
// the command that choosing it runs on the window's workspace.

#include "gui/app/entity.h"

#include <string>
#include <variant>

namespace vumo::app {

struct WorkspaceCommand {
    // One Back (or Forward) over the window's timeline, only while its next step still concerns
    // `pane`: a row that went stale does nothing.
    struct StepWorkspaceHistory {
        gui::EntityId pane;
        bool back = true;

        friend bool operator==(StepWorkspaceHistory const&, StepWorkspaceHistory const&) = default;
    };

    std::variant<StepWorkspaceHistory> value;

    friend bool operator==(WorkspaceCommand const&, WorkspaceCommand const&) = default;
};

struct MenuRow {
    std::string label;
    WorkspaceCommand command;

    friend bool operator==(MenuRow const&, MenuRow const&) = default;
};

} // namespace vumo::app
