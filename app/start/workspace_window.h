#pragma once

// Opening a window rooted in its Workspace (app/workspace/workspace.h): the first window of a start
// and every window the resident copy opens on request. The workspace is made with the window, the
// window holds it, and it goes when the window closes. UI thread.

#include "app/explorer/window_services.h"
#include "app/workspace/workspace.h"
#include "gui/app/app.h"
#include "gui/exec/clock.h"
#include "platform/error.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// The windows of workspaces, the one noted active last first.
std::vector<gui::WindowId> open_workspace_windows(gui::App& app);
// Notes the window as the one active last: outside requests, the tray and the hot key act on it.
void note_active_window(gui::App& app, gui::WindowId window);
// The window noted active last while it is open, else the first open window.
std::optional<gui::WindowId> last_active_window(gui::App& app);

// Runs f(Workspace&, WorkspaceCx&) on the window's workspace: its answer, or "window not found"
// when the window has closed meanwhile.
template<class F> auto in_window(gui::App& app, gui::WindowId window, F&& f) -> Result<decltype(f(
    std::declval<Workspace&>(), std::declval<WorkspaceCx&>()))>
{
    auto workspace = workspace_of_window(app, window);
    if (!workspace)
        return Error::from_kind(ErrorKind::NotFound, "window not found");
    return workspace->update(app, [&](Workspace& w, WorkspaceCx& cx) { return f(w, cx); });
}

// The stamp of the window's early mark for the target; "window not found" once it closed.
Result<std::optional<uint64_t>> window_holds_early_open(gui::App& app, gui::WindowId window, OpenTarget const& target);
// Opens the target the ordinary way: in a new window, with the items selected once the folder
// shows. The window it used, if any.
std::optional<gui::WindowId> open_window_with_targets(gui::App& app, OpenTarget const& target,
    std::vector<std::string> const& select, std::optional<uint32_t> to_front_thread);
// A request from outside the windows: a regular one goes to the window that holds its early mark
// with the greatest stamp (the later window on equal stamps), else it opens the ordinary way; an
// early one opens the ordinary way and marks the window it opened.
void route_open_request(gui::App& app, OpenRequest const& request);

} // namespace vumo::app
