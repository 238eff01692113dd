#include "app/start/workspace_window.h"

#include "app/display_prefs.h"
#include "app/start/app_startup.h"
#include "core/fs/windows_file_system.h"
#include "gui/element/view.h"
#include "gui/window/window.h"
#include "platform/log.h"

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

// The windows opened here with their workspaces, a global of the application.
struct OpenWorkspaces {
    std::vector<WorkspaceWindow> windows;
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
        services.platform = tables.windows;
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
    options.custom_titlebar = false;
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

} // namespace vumo::app
