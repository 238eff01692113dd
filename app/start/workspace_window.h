#pragma once

// Opening a window rooted in its Workspace (app/workspace/workspace.h): the first window of a start
// and every window the resident copy opens on request. The workspace is made with the window, the
// window holds it, and it goes when the window closes. UI thread.

#include "app/explorer/window_services.h"
#include "app/workspace/workspace.h"
#include "gui/app/app.h"
#include "gui/exec/clock.h"

#include <optional>
#include <string>

namespace vumo::app {

struct WorkspaceWindowRequest {
    // The folder to open; none opens the user's folder and applies the start-up choice of the
    // settings once they are loaded.
    std::optional<std::string> path;
    // When the window was asked for: the start of the process for its first window.
    gui::Instant requested_at {};
};

struct WorkspaceWindow {
    gui::WindowId id;
    gui::WeakEntity<Workspace> workspace;
};

// The services the application's start set up for its windows; what a test's application lacks
// stays empty.
WindowServices application_window_services(gui::App& app);

// The window and its workspace; none, with "cannot open a window: " and the error logged, when no
// window could be made.
std::optional<WorkspaceWindow> open_workspace_window(gui::App& app, WorkspaceWindowRequest request);

// The workspace of a window opened here, while the window is open.
std::optional<gui::Entity<Workspace>> workspace_of_window(gui::App& app, gui::WindowId window);

} // namespace vumo::app
