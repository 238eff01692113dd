#pragma once

// The views and states around a workspace whose own features come later: the pages laid over a
// pane (Home, the recycle bin, Settings, What's new, Welcome), the window's sidebar and the
// process-wide states every window watches. Each holds what the workspace reads of it now (a focus
// handle, the pane it serves, the settings it was given) and records in `calls` what the
// workspace asks of it. UI thread.

#include "app/explorer/explorer.h"
#include "app/explorer/location.h"
#include "app/explorer/window_services.h"
#include "app/settings/session.h"
#include "app/workspace/call_record.h"
#include "app/workspace/workspace_command.h"
#include "gui/app/app.h"
#include "gui/input/focus.h"
#include "gui/layout/geometry.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vumo::app {

struct Workspace;

// The Home page over one pane.
struct HomePage {
    gui::FocusHandle focus;
    std::shared_ptr<WindowServices const> services;
    // A copy of the `net_places` setting as the page was made.
    std::vector<Path> net_places;
    // The place the page brought into focus for the user (reveal_place_on_home).
    std::optional<std::string> focused_place;
    CallRecord calls;
};

// The recycle bin's page over one pane.
struct RecycleBin {
    gui::FocusHandle focus;
    gui::WeakEntity<Explorer> host;
    CallRecord calls;
};

struct RecycleBinEvent {
    struct Close { };
    struct Open {
        Location location;
    };
    struct SpaceChanged { };
    std::variant<Close, Open, SpaceChanged> value;
};

struct SettingsPanel {
    gui::FocusHandle focus;
    CallRecord calls;
};

struct WhatsNewPage {
    gui::FocusHandle focus;
};

struct WelcomePage {
    gui::FocusHandle focus;
};

// The window's sidebar.
struct Sidebar {
    gui::WeakEntity<Workspace> workspace;
    gui::FocusHandle focus;
    // The window's keyboard focus is on `focus`, as the window's last frame found it.
    bool focused = false;
    // Redraws on changes of the stores and states it shows.
    std::vector<gui::Subscription> observations;
    std::optional<std::string> layout_notice;
    CallRecord calls;
};

// What the sidebar asks of its workspace.
struct SidebarEvent {
    struct OpenInNewTab {
        Location location;
        bool activate = true;
    };
    struct RevealInTree {
        std::string path;
        bool expand = false;
    };
    struct RunCommand {
        WorkspaceCommand command;
    };
    struct OpenMenu {
        std::vector<MenuRow> rows;
        gui::Point point;
    };
    struct ItemMenu {
        std::string path;
        gui::Point point;
    };
    struct OpenPlace {
        Location location;
    };
    std::variant<OpenInNewTab, RevealInTree, RunCommand, OpenMenu, ItemMenu, OpenPlace> value;
};

// A new sidebar for the workspace, with its redraw observations installed.
gui::Entity<Sidebar> new_sidebar(gui::WeakEntity<Workspace> workspace, gui::App& app);

// Process-wide states that every window redraws on: whether the program has taken folder opening
// over, and the updater's status and the state behind the settings button's badge.
struct TakeoverState { };
struct UpdaterStatus { };
struct UpdateBadgeState { };

template<class T> struct ProcessState {
    gui::Entity<T> entity;
};

// The state's entity, made the first time it is asked for.
template<class T> gui::Entity<T> process_state(gui::App& app)
{
    if (!app.has_global<ProcessState<T>>())
        app.set_global(ProcessState<T> { app.make<T>([](gui::Context<T>&) { return T {}; }) });
    return app.global<ProcessState<T>>().entity;
}

} // namespace vumo::app
