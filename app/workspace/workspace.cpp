#include "app/workspace/workspace.h"

#include "app/display_prefs.h"
#include "app/prefs/theme.h"
#include "app/settings/settings_store.h"
#include "app/start/app_start.h"
#include "app/start/small_stores.h"
#include "app/start/workspace_window.h"
#include "gui/exec/executor.h"
#include "gui/keys/keystroke_interceptor.h"
#include "gui/window/window.h"
#include "ui/theme/theme.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <utility>

namespace vumo::app {

namespace {

using namespace std::chrono_literals;

std::atomic<uint64_t> g_last_tab_id = 0;
std::atomic<bool> g_cold_start_taken = false;

// How long the window must keep still before its session is saved.
constexpr auto session_save_delay = 500ms;

// The theme of the settings and the system applied to a window on the screen; a window without
// one (a test's) keeps the look as it is.
void resolve_window_theme(gui::Window& window, gui::App& app)
{
    if (!window.native_handle())
        return;
    auto system = make_win32_theme_system(window.native_handle());
    (void)resolve_theme(app, *system);
}

// After the theme was resolved again: a moved generation is stored and the window drawn anew.
void follow_theme_generation(Workspace& workspace, gui::Window& window)
{
    if (workspace.theme_generation == style_generation())
        return;
    workspace.theme_generation = style_generation();
    window.refresh();
}

// The keys the popup menu uses while it holds the focus; any other key closes it.
bool menu_key(gui::Keystroke const& keystroke)
{
    static constexpr std::string_view keys[]
        = { "up", "down", "left", "right", "home", "end", "enter", "space", "escape", "tab" };
    if (std::ranges::find(keys, keystroke.key) != std::end(keys))
        return true;
    // Access keys: a letter or digit without Ctrl, Alt or Win.
    return keystroke.key.size() == 1 && !keystroke.mods.command();
}

void on_workspace_keystroke(Workspace& workspace, WorkspaceCx& cx, gui::KeyDownEvent const& event, gui::Window& window)
{
    if (event.keystroke.key == "escape" && window.active_drag()) {
        window.cancel_drag();
        workspace.calls.note("cancel_drag");
        window.refresh();
        return;
    }
    if (workspace.menu && !menu_key(event.keystroke)) {
        workspace.menu.reset();
        cx.notify();
    }
}

// The first element around the one that went that is still drawn takes the focus; with none,
// the window's current view does.
void on_focus_lost(Workspace& workspace, WorkspaceCx& cx, gui::Window& window)
{
    for (auto const& weak : window.lost_focus_path()) {
        auto handle = weak.upgrade();
        if (handle && window.keyboard().rendered().node_for(handle->id())) {
            window.focus(*handle);
            return;
        }
    }
    workspace.focus_current_view(cx);
}

void on_window_activated(Workspace& workspace, WorkspaceCx& cx, gui::Window& window)
{
    gui::App& app = cx;
    // Outside requests, the tray and the hot key go to the window active last.
    note_active_window(app, window.id());
    // Windows' display preferences may have changed while the window was in the background.
    bool const motion_before = motion_enabled();
    bool const scrollbars_before = scrollbars_always_visible();
    (void)read_dynamic_scrollbars();
    if (motion_enabled() != motion_before || scrollbars_always_visible() != scrollbars_before)
        app.redraw_all_windows();
    resolve_window_theme(window, app);
    follow_theme_generation(workspace, window);
    if (workspace.recycle_page)
        workspace.recycle_page->page.update(app, [](RecycleBin& page, gui::Context<RecycleBin>&) {
            page.calls.note("refresh listing");
        });
    for (auto& home : workspace.home_pages)
        home.page.update(app, [](HomePage& page, gui::Context<HomePage>&) { page.calls.note("refresh"); });
    workspace.calls.note("load_quick_access_pins");
    workspace.calls.note("refresh free space of every pane");
    workspace.calls.note("recheck shelf");
    for (auto& pane : workspace.active_tab_record().panes)
        pane.explorer.update(app, [](Explorer& explorer, ExplorerCx&) { wake_folder_watch(explorer); });
}

// The start-up choice of the settings, once they are loaded, unless an explicit request came first.
void restore_windows(Workspace& workspace, SettingsStore const& store)
{
    if (!store.loaded || workspace.session_restore == SessionRestore::None)
        return;
    auto const was = std::exchange(workspace.session_restore, SessionRestore::None);
    if (was == SessionRestore::Wanted)
        workspace.calls.note("restore_windows: apply the start-up choice");
}

void on_settings_changed(Workspace& workspace, WorkspaceCx& cx, SettingsStore const& store)
{
    if (auto* window = workspace.window(cx)) {
        resolve_window_theme(*window, cx);
        follow_theme_generation(workspace, *window);
    }
    restore_windows(workspace, store);
    workspace.refresh_history_buttons(cx);
    cx.notify();
}

// A new task replaces (and so cancels) the one still waiting: a burst of moves saves once.
void schedule_session_save(Workspace& workspace, WorkspaceCx& cx)
{
    workspace.session_save = cx.spawn([](gui::WeakEntity<Workspace> weak, gui::AsyncApp app) -> gui::Task<void> {
        auto wait = gui::timer(session_save_delay);
        co_await wait;
        (void)weak.update(app, [](Workspace& w, WorkspaceCx&) { w.calls.note("save session"); });
    });
}

template<class T> gui::Subscription redraw_on(WorkspaceCx& cx, gui::Entity<T> const& observed)
{
    return cx.observe(observed, [](Workspace&, gui::Entity<T> const&, WorkspaceCx& cx) { cx.notify(); });
}

// Runs f(workspace, cx) when the workspace still lives.
template<class F> auto with_workspace(gui::WeakEntity<Workspace> const& weak, gui::App& app, F f)
{
    return weak.update(app, [&](Workspace& workspace, WorkspaceCx& cx) { f(workspace, cx); });
}

void install_reactions(Workspace& workspace, WorkspaceCx& cx, gui::Window& window)
{
    gui::App& app = cx;
    auto const weak = cx.weak_entity();
    auto const window_id = window.id();

    workspace.appearance = window.observe_appearance([weak](gui::Window& w, gui::App& app) {
        resolve_window_theme(w, app);
        (void)with_workspace(weak, app, [&](Workspace& ws, WorkspaceCx& cx) {
            ws.theme_generation = style_generation();
            cx.notify();
        });
        w.refresh();
    });
    workspace.keystrokes = gui::intercept_keystrokes(
        app, [weak, window_id](gui::KeyDownEvent const& event, gui::Window& w, gui::App& app) {
            if (w.id() == window_id)
                (void)with_workspace(
                    weak, app, [&](Workspace& ws, WorkspaceCx& cx) { on_workspace_keystroke(ws, cx, event, w); });
            return false;
        });
    workspace.focus_lost = window.observe_focus_lost([weak](gui::Window& w, gui::App& app) {
        (void)with_workspace(weak, app, [&](Workspace& ws, WorkspaceCx& cx) { on_focus_lost(ws, cx, w); });
    });
    workspace.activation = window.observe_activation([weak](gui::Window& w, gui::App& app) {
        if (w.is_active())
            (void)with_workspace(weak, app, [&](Workspace& ws, WorkspaceCx& cx) { on_window_activated(ws, cx, w); });
    });
    workspace.settings = cx.observe(settings_store(app),
        [](Workspace& ws, gui::Entity<SettingsStore> const& store, WorkspaceCx& cx) {
            on_settings_changed(ws, cx, store.read(cx));
        });
    // The layout generation moves with the style generation, which the settings reaction and the
    // activation follow; the stores and states below only ask for a redraw.
    workspace.observations.push_back(redraw_on(cx, ensure_small_store<ShelfStore>(app)));
    workspace.observations.push_back(redraw_on(cx, ensure_small_store<WorkspaceStore>(app)));
    workspace.observations.push_back(redraw_on(cx, process_state<UpdaterStatus>(app)));
    workspace.observations.push_back(redraw_on(cx, process_state<UpdateBadgeState>(app)));
    workspace.observations.push_back(redraw_on(cx, process_state<TakeoverState>(app)));
    workspace.bounds = window.observe_bounds([weak](gui::Window&, gui::App& app) {
        (void)with_workspace(weak, app, [](Workspace& ws, WorkspaceCx& cx) { schedule_session_save(ws, cx); });
    });
    workspace.sidebar = new_sidebar(weak, app);
    workspace.sidebar_events = cx.subscribe<SidebarEvent>(workspace.sidebar,
        [](Workspace& ws, gui::Entity<Sidebar> const&, SidebarEvent const& event, WorkspaceCx& cx) {
            ws.on_sidebar_event(cx, event);
        });
}

} // namespace

uint64_t next_tab_id() { return g_last_tab_id.fetch_add(1) + 1; }

bool take_cold_start(std::optional<gui::Instant> process_start, gui::Instant requested_at, std::atomic<bool>& taken)
{
    if (!process_start || *process_start != requested_at)
        return false;
    return !taken.exchange(true);
}

gui::Entity<Workspace> Workspace::create(WorkspaceArgs args, gui::Window& window, gui::App& app)
{
    resolve_window_theme(window, app);
    auto entity = app.make<Workspace>([&](WorkspaceCx&) {
        Workspace workspace;
        workspace.window_id = window.id();
        workspace.services = std::make_shared<WindowServices const>(std::move(args.services));
        workspace.theme_generation = style_generation();
        workspace.window_width = 1200.0f * static_cast<float>(ui::theme_state().ui_scale()) / 100.0f;
        workspace.session_restore = args.restore_session ? SessionRestore::Wanted : SessionRestore::None;
        workspace.open_timing
            = { take_cold_start(start_instant(), args.requested_at, g_cold_start_taken), args.requested_at };
        return workspace;
    });
    entity.update(app, [&](Workspace& workspace, WorkspaceCx& cx) {
        install_reactions(workspace, cx, window);
        // The first tab, from the finished record.
        Tab tab;
        tab.panes.push_back(
            workspace.new_pane(cx, std::move(args.first_location), args.requested_at, args.pane_options));
        tab.id = next_tab_id();
        workspace.tabs.push_back(std::move(tab));
        if (args.saved)
            workspace.calls.note(fmt::format("apply_saved_record with {} tabs", args.saved->tabs.size()));
        if (workspace.session_restore == SessionRestore::Wanted) {
            cx.defer([weak = cx.weak_entity()](gui::App& app) {
                (void)weak.update(app, [](Workspace& ws, WorkspaceCx& cx) { restore_windows(ws, settings_store(cx).read(cx)); });
            });
        }
        workspace.note_active_pane(cx);
    });
    return entity;
}

gui::Window* Workspace::window(gui::App& app) const { return app.platform().find_window(window_id); }

gui::Entity<Sidebar> new_sidebar(gui::WeakEntity<Workspace> workspace, gui::App& app)
{
    bool const store_exists = settings_store_installed(app);
    return app.make<Sidebar>([&](gui::Context<Sidebar>& cx) {
        Sidebar sidebar;
        sidebar.workspace = std::move(workspace);
        auto redraw = [](Sidebar&, auto const&, gui::Context<Sidebar>& cx) { cx.notify(); };
        if (store_exists)
            sidebar.observations.push_back(cx.observe(settings_store(app), redraw));
        sidebar.observations.push_back(cx.observe(ensure_small_store<ShelfStore>(app), redraw));
        sidebar.observations.push_back(cx.observe(ensure_small_store<WorkspaceStore>(app), redraw));
        sidebar.observations.push_back(cx.observe(process_state<UpdaterStatus>(app), redraw));
        sidebar.observations.push_back(cx.observe(process_state<UpdateBadgeState>(app), redraw));
        return sidebar;
    });
}

void Workspace::save_window_record(WorkspaceCx& cx, Session record)
{
    // The session of every window comes with the saved sessions; until then the window's record
    // is noted and the debounced save scheduled.
    calls.note(fmt::format("save window record: {} tabs", record.tabs.size()));
    schedule_session_save(*this, cx);
}

} // namespace vumo::app
