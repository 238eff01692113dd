#include "app/start/workspace_window.h"

#include "app/display_prefs.h"
#include "app/start/app_startup.h"
#include "core/fs/windows_file_system.h"
#include "gui/element/view.h"
#include "gui/window/window.h"
#include "platform/log.h"

// The errors logged here are formatted through fmt's string formatter, whose body only this
// header holds: with it the file carries what it uses instead of leaning on other objects of the
// program to bring it.
#include <fmt/format.h>

#include <algorithm>

#include <memory>
#include <utility>
#include <vector>

namespace vumo::app {

namespace {

// The window's workspace, made the first time either the opener or the window's first frame asks.
class WorkspaceSlot {
public:
    explicit WorkspaceSlot(WorkspaceArgs args)
        : m_args(std::move(args))
    {
    }

    gui::Entity<Workspace> const& ensure(gui::Window& window, gui::App& app)
    {
        if (!m_workspace)
            m_workspace = Workspace::create(std::move(*m_args), window, app);
        return *m_workspace;
    }

private:
    std::optional<WorkspaceArgs> m_args;
    std::optional<gui::Entity<Workspace>> m_workspace;
};

// The windows opened here with their workspaces, a global of the application; the one noted
// active last first.
struct OpenWorkspaces {
    std::vector<WorkspaceWindow> windows;
    std::optional<gui::WindowId> last_active;
};

OpenWorkspaces& open_workspaces(gui::App& app)
{
    if (!app.has_global<OpenWorkspaces>())
        app.set_global(OpenWorkspaces {});
    auto& open = app.global<OpenWorkspaces>();
    std::erase_if(open.windows, [](WorkspaceWindow const& window) { return window.workspace.is_released(); });
    return open;
}

} // namespace

WindowServices application_window_services(gui::App& app)
{
    WindowServices services;
    if (app.has_global<StartTablesGlobal>()) {
        auto const& tables = app.global<StartTablesGlobal>().tables;
        services.file_system = tables.local_files;
        // Views get the remote form, so that items on servers never reach Windows calls.
        services.platform = tables.remote;
    }
    if (app.has_global<RemoteHubGlobal>())
        services.remote_hub = app.global<RemoteHubGlobal>().hub;
    services.listing_files = core::local_file_system();
    return services;
}

std::optional<WorkspaceWindow> open_workspace_window(gui::App& app, WorkspaceWindowRequest request)
{
    WorkspaceArgs args;
    args.services = application_window_services(app);
    bool const named = request.path && !request.path->empty();
    args.first_location = named ? Location::of(std::move(*request.path)) : home_folder_location();
    args.restore_session = !named;
    args.requested_at = request.requested_at;

    gui::WindowOptions options;
    options.title = "Vumo";
    options.viewport = { 1200, 760 };
    // The window draws its own caption, with the tabs in it when the settings ask.
    options.custom_titlebar = true;
    auto slot = std::make_shared<WorkspaceSlot>(std::move(args));
    auto id = app.open_window(options, [slot](gui::Window& window, gui::App& app) {
        if (window.reduced_motion() == motion_enabled())
            window.set_reduced_motion(!motion_enabled());
        return slot->ensure(window, app).update(app, [&](Workspace& workspace, WorkspaceCx& cx) {
            return gui::into_any_element(workspace.render(window, cx));
        });
    });
    if (!id) {
        VUMO_LOG_ERROR("vumo_app", "cannot open a window: {}", id.error());
        return std::nullopt;
    }
    auto* window = app.platform().find_window(*id);
    if (!window)
        return WorkspaceWindow { *id, {} };
    WorkspaceWindow opened { *id, slot->ensure(*window, app).downgrade() };
    open_workspaces(app).windows.push_back(opened);
    return opened;
}

std::optional<gui::Entity<Workspace>> workspace_of_window(gui::App& app, gui::WindowId window)
{
    for (auto const& open : open_workspaces(app).windows)
        if (open.id == window)
            return open.workspace.upgrade();
    return std::nullopt;
}

std::vector<gui::WindowId> open_workspace_windows(gui::App& app)
{
    std::vector<gui::WindowId> ids;
    for (auto const& open : open_workspaces(app).windows)
        ids.push_back(open.id);
    return ids;
}

void note_active_window(gui::App& app, gui::WindowId window)
{
    auto& open = open_workspaces(app);
    auto const found = std::ranges::find_if(open.windows, [&](WorkspaceWindow const& w) { return w.id == window; });
    if (found == open.windows.end())
        return;
    open.last_active = window;
    std::rotate(open.windows.begin(), found, found + 1);
}

std::optional<gui::WindowId> last_active_window(gui::App& app)
{
    auto const& open = open_workspaces(app);
    if (open.last_active
        && std::ranges::any_of(open.windows, [&](WorkspaceWindow const& w) { return w.id == *open.last_active; }))
        return open.last_active;
    if (open.windows.empty())
        return std::nullopt;
    return open.windows.front().id;
}

Result<std::optional<uint64_t>> window_holds_early_open(gui::App& app, gui::WindowId window, OpenTarget const& target)
{
    return in_window(app, window, [&](Workspace& w, WorkspaceCx& cx) { return w.early_open_stamp_for(cx, target); });
}

std::optional<gui::WindowId> open_window_with_targets(gui::App& app, OpenTarget const& target,
    std::vector<std::string> const& select, std::optional<uint32_t> to_front_thread)
{
    std::optional<std::string> path;
    if (auto const* folder = std::get_if<OpenTarget::Folder>(&target.value))
        path = folder->path;
    auto opened = open_workspace_window(app, { path, app.clock().now() });
    if (!opened)
        return std::nullopt;
    (void)in_window(app, opened->id, [&](Workspace& w, WorkspaceCx& cx) {
        if (std::holds_alternative<OpenTarget::Home>(target.value))
            w.open_home(cx, false, true);
        else if (std::holds_alternative<OpenTarget::RecycleBin>(target.value))
            w.show_recycle_bin_page(cx, false);
        else if (path && !select.empty())
            w.select_in_pane(cx, w.active_explorer(), *path, select);
        w.bring_to_front(cx, to_front_thread);
        return true;
    });
    return opened->id;
}

void route_open_request(gui::App& app, OpenRequest const& request)
{
    if (!request.early) {
        // The window with the latest early mark for the target; the later window on equal stamps.
        std::optional<std::pair<uint64_t, gui::WindowId>> best;
        auto windows = open_workspace_windows(app);
        for (gui::WindowId const window : windows) {
            auto const stamp = window_holds_early_open(app, window, request.target);
            if (stamp && *stamp && (!best || **stamp >= best->first))
                best = std::pair { **stamp, window };
        }
        if (best) {
            auto const applied = in_window(app, best->second, [&](Workspace& w, WorkspaceCx& cx) {
                return w.apply_open_request(cx, request.select, request.target, request.to_front_thread);
            });
            if (applied && *applied) {
                VUMO_LOG_INFO("vumo_app::open_request", "takeover: shown in the tab opened early for {}",
                    debug_text(request.target));
                return;
            }
        }
    }
    auto const opened = open_window_with_targets(app, request.target, request.select, request.to_front_thread);
    if (request.early && opened)
        (void)in_window(app, *opened, [&](Workspace& w, WorkspaceCx& cx) { return w.mark_early_open(cx, request); });
}

} // namespace vumo::app
