#pragma once

// The commands that menu rows of a window carry, and the rows themselves: a translated label and
// the command that choosing it runs on the window's workspace.

#include "gui/app/entity.h"

#include <cstddef>
#include <cstdint>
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

    struct ReopenClosedTab {
        friend bool operator==(ReopenClosedTab, ReopenClosedTab) = default;
    };
    // Indices come from the menu as it was built: one that went out of range does nothing.
    struct ActivateTab {
        size_t index = 0;
        friend bool operator==(ActivateTab, ActivateTab) = default;
    };
    // What Ctrl+T does: a new tab as the `new_tab` setting says.
    struct GoToFolder {
        friend bool operator==(GoToFolder, GoToFolder) = default;
    };
    struct OpenWorkspaces {
        friend bool operator==(OpenWorkspaces, OpenWorkspaces) = default;
    };
    enum class WindowState : uint8_t { Minimize, Maximize, Restore, Close };
    struct ChangeWindow {
        WindowState state = WindowState::Minimize;
        friend bool operator==(ChangeWindow, ChangeWindow) = default;
    };
    struct OpenSettings {
        friend bool operator==(OpenSettings, OpenSettings) = default;
    };
    struct EditLayout {
        friend bool operator==(EditLayout, EditLayout) = default;
    };
    enum class TabAction : uint8_t { TogglePin, Duplicate, Close, CloseOthers, CloseToTheRight };
    struct OnTab {
        size_t index = 0;
        TabAction action = TabAction::Close;
        friend bool operator==(OnTab, OnTab) = default;
    };

    // The sidebar's own entries of the tab list's header menu: the tree follows the open folder
    // (flipped), the recycle bin among the favourites.
    enum class SidebarChoice : uint8_t { FollowFolder, AddRecycleBin };
    struct SetSidebar {
        SidebarChoice choice = SidebarChoice::FollowFolder;
        friend bool operator==(SetSidebar, SetSidebar) = default;
    };

    std::variant<StepWorkspaceHistory, ReopenClosedTab, ActivateTab, GoToFolder, OpenWorkspaces, ChangeWindow,
        OpenSettings, EditLayout, OnTab, SetSidebar>
        value;

    friend bool operator==(WorkspaceCommand const&, WorkspaceCommand const&) = default;
};

struct MenuRow {
    std::string label;
    WorkspaceCommand command;
    // Shown with a tick.
    bool checked = false;
    bool enabled = true;

    friend bool operator==(MenuRow const&, MenuRow const&) = default;
};

} // namespace vumo::app
