#include "app/actions/app_actions.h"
#include "app/actions/explorer_actions.h"
#include "app/i18n/translate.h"
#include "app/settings/settings_store.h"
#include "app/start/workspace_window.h"
#include "app/workspace/tab_strip_geometry.h"
#include "app/workspace/window_metrics.h"
#include "app/workspace/workspace.h"
#include "gui/window/window.h"
#include "gui/window/window_host.h"
#include "platform/current_locale.h"
#include "ui/theme/colors.h"
#include "ui/theme/theme.h"
#include "ui/theme/ui_font.h"

#include <fmt/format.h>

// The window's render. Every frame it first brings what the window shows of the workspace up to
// date (its width, its title, the keyboard focus), then builds the root: the title bar row when
// the tabs sit in it, and the window body: the sidebar's column (listing the tabs while they are
// vertical) and beside it the panes of the active tab, with the strip in a row of its own when the
// settings put it there. The sidebar and the panes' own views draw plainly until they exist: a
// pane names its place (or the page that covers it); a press on a pane makes it the active pane.

namespace vumo::app {

namespace {

gui::Hsla colour(ui::Color color) { return ui::to_hsla(color); }

// The window-wide commands on the tabs, handled on the root after the focused element passed
// them on; each holds the workspace weakly.
template<class A>
void on_workspace_action(gui::Div& root, gui::WeakEntity<Workspace> const& weak, void (*run)(Workspace&, WorkspaceCx&))
{
    std::move(root).on_action<A>([weak, run](A const&, gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Workspace& ws, WorkspaceCx& cx) { run(ws, cx); });
    });
}

void add_tab_actions(gui::Div& root, gui::WeakEntity<Workspace> const& weak)
{
    on_workspace_action<workspace::NewTab>(root, weak,
        [](Workspace& ws, WorkspaceCx& cx) { ws.insert_tab(cx, ws.new_tab_location(cx), ws.tabs.size(), true); });
    on_workspace_action<workspace::DuplicateTab>(root, weak, [](Workspace& ws, WorkspaceCx& cx) {
        ws.dispatch_command(cx, { WorkspaceCommand::OnTab { ws.active_tab, WorkspaceCommand::TabAction::Duplicate } });
    });
    on_workspace_action<workspace::OpenPalette>(
        root, weak, [](Workspace& ws, WorkspaceCx& cx) { ws.new_tab_from_setting(cx); });
    on_workspace_action<workspace::OpenSettings>(root, weak,
        [](Workspace& ws, WorkspaceCx& cx) { ws.dispatch_command(cx, { WorkspaceCommand::OpenSettings {} }); });
    on_workspace_action<workspace::CloseTab>(
        root, weak, [](Workspace& ws, WorkspaceCx& cx) { ws.close_active_tab_or_pane(cx); });
    on_workspace_action<workspace::ReopenClosedTab>(
        root, weak, [](Workspace& ws, WorkspaceCx& cx) { ws.reopen_closed_tab(cx); });
    on_workspace_action<workspace::NextTab>(root, weak, [](Workspace& ws, WorkspaceCx& cx) { ws.next_tab(cx); });
    on_workspace_action<workspace::PrevTab>(root, weak, [](Workspace& ws, WorkspaceCx& cx) { ws.prev_tab(cx); });
    on_workspace_action<workspace::GoHome>(
        root, weak, [](Workspace& ws, WorkspaceCx& cx) { ws.show_home_page(cx, false, false); });
    on_workspace_action<workspace::ToggleSidebar>(root, weak, [](Workspace&, WorkspaceCx& cx) {
        update_settings(cx, [](Settings& s) { s.sidebar_collapsed = !s.sidebar_collapsed; });
    });
    on_workspace_action<workspace::ToggleSyncBrowsing>(
        root, weak, [](Workspace& ws, WorkspaceCx& cx) { ws.toggle_sync_browsing(cx, ws.active_tab); });
    on_workspace_action<workspace::CompareFolders>(
        root, weak, [](Workspace& ws, WorkspaceCx& cx) { ws.toggle_compare_folders(cx, ws.active_tab); });
    on_workspace_action<workspace::SelectDifferences>(
        root, weak, [](Workspace& ws, WorkspaceCx& cx) { ws.select_compare_differences(cx, ws.active_tab); });
    // Another window: on the active pane's place, or without one (the user's folder) while a page
    // covers the pane. It opens after this action, outside the window's dispatch.
    on_workspace_action<workspace::NewWindow>(root, weak, [](Workspace& ws, WorkspaceCx& cx) {
        std::optional<std::string> path;
        if (!ws.page_over(ws.active_pane_id()) && ws.active_explorer().read(cx).special_page == SpecialPage::None)
            if (auto const* shown = shown_location(ws.active_explorer().read(cx)))
                path = shown->text;
        cx.defer([path = std::move(path)](gui::App& app) { (void)open_workspace_window(app, { path, app.clock().now() }); });
    });
    on_workspace_action<sidebar_keys::FocusNextRegion>(
        root, weak, [](Workspace& ws, WorkspaceCx& cx) { ws.cycle_focus_region(cx, true); });
    on_workspace_action<sidebar_keys::FocusPrevRegion>(
        root, weak, [](Workspace& ws, WorkspaceCx& cx) { ws.cycle_focus_region(cx, false); });
    on_workspace_action<workspace::OpenWorkspaces>(root, weak,
        [](Workspace& ws, WorkspaceCx& cx) { ws.dispatch_command(cx, { WorkspaceCommand::OpenWorkspaces {} }); });
    // Back and forward: the window's timeline takes them before the focused pane when it spans
    // the tabs; otherwise what the pane passed on reaches the active pane here.
    auto const timeline_first = [weak](bool back) {
        return [weak, back](auto const&, gui::DispatchControl& control, gui::Window&, gui::App& app) {
            (void)weak.update(app, [&](Workspace& ws, WorkspaceCx& cx) {
                if (!ws.history_spans_tabs(cx))
                    return;
                control.stop_propagation();
                ws.step_workspace_history(cx, back);
            });
        };
    };
    std::move(root).capture_action<explorer::GoBack>(timeline_first(true));
    std::move(root).capture_action<explorer::GoForward>(timeline_first(false));
    on_workspace_action<explorer::GoBack>(
        root, weak, [](Workspace& ws, WorkspaceCx& cx) { ws.step_back_or_forward(cx, true); });
    on_workspace_action<explorer::GoForward>(
        root, weak, [](Workspace& ws, WorkspaceCx& cx) { ws.step_back_or_forward(cx, false); });
    for (bool const back : { true, false })
        std::move(root).on_mouse_up(back ? gui::MouseButton::Back : gui::MouseButton::Forward,
            [weak, back](gui::MouseUpEvent const&, gui::Window&, gui::App& app) {
                (void)weak.update(app, [&](Workspace& ws, WorkspaceCx& cx) { ws.step_back_or_forward(cx, back); });
            });
    std::move(root).on_scroll_wheel([weak](gui::ScrollWheelEvent const& event, gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Workspace& ws, WorkspaceCx& cx) { ws.swipe_navigate(cx, event.delta); });
    });
    // Ctrl with a digit: the tab of that number, 9 the last.
    std::move(root).on_key_down(
        [weak](gui::KeyDownEvent const& event, gui::DispatchControl& control, gui::Window&, gui::App& app) {
            auto const& mods = event.keystroke.mods;
            if (!mods.ctrl || mods.alt || mods.shift)
                return;
            (void)weak.update(app, [&](Workspace& ws, WorkspaceCx& cx) {
                auto const tab = tab_for_number_key(event.keystroke.key, ws.tabs.size());
                if (!tab)
                    return;
                control.stop_propagation();
                ws.activate_tab(cx, *tab);
            });
        });
}

} // namespace

FrameLayout frame_layout(gui::App& app)
{
    auto const& settings = settings_store(app).read(app).settings;
    FrameLayout layout;
    layout.ui_scale = ui::theme_state().ui_scale();
    layout.tab_layout = settings.tab_layout;
    layout.strip_place = settings.tab_strip_place;
    layout.gap = density_gap(settings.density) * layout.scale();
    layout.sidebar_column = sidebar_column_width({ .collapsed = settings.sidebar_collapsed,
                                                     .width_setting = settings.sidebar_width,
                                                     .density = settings.density },
        layout.ui_scale);
    return layout;
}

std::string Workspace::window_title(gui::App const& app) const
{
    auto const& pane = active_pane_record();
    if (auto page = page_tab_title(pane.id()))
        return page->first + " - Vumo";
    auto const name = pane_display_name(pane.explorer.read(app));
    return name ? *name + " - Vumo" : std::string("Vumo");
}

void Workspace::update_window_title(gui::Window& window, gui::App const& app)
{
    auto const& pane = active_pane_record();
    auto const& explorer = pane.explorer.read(app);
    auto const page = page_over(pane.id());
    // The place's text is looked at in the pane itself: a copy of it would allocate every frame.
    Location const* place = !page && explorer.special_page == SpecialPage::None ? shown_location(explorer) : nullptr;
    std::string_view const language = current_locale();
    auto& source = shown_title_source;
    bool const same = source.page == page && source.special == explorer.special_page
        && source.place.has_value() == (place != nullptr) && (!place || *source.place == place->text)
        && source.language == language && !shown_title.empty();
    if (same)
        return;
    source.page = page;
    source.special = explorer.special_page;
    source.place = place ? std::optional<std::string>(place->text) : std::nullopt;
    source.language = language;
    std::string title = window_title(app);
    if (title == shown_title)
        return;
    if (auto* host = window.host())
        host->set_title(title);
    shown_title = std::move(title);
}

gui::Div Workspace::render(gui::Window& window, WorkspaceCx& cx)
{
    gui::App& app = cx;
    window_width = window.viewport_size().width;
    update_window_title(window, app);
    run_frame_upkeep(window, cx);
    keep_session_record(cx);
    if (!first_frame_drawn) {
        first_frame_drawn = true;
        note_first_frame(active_explorer().read(app), open_timing, app.clock().now());
        open_timing.cold_start = false;
    }
    // The focus follows a new target of the frame when the old one held it.
    auto target = workspace_focus_target(app);
    if (!target)
        target = active_explorer().read(app).focus;
    // A window whose keyboard focus was never given (a new one) gives it to its current view.
    auto const focused = window.keyboard().focused();
    if (!window.keyboard().holds_focus()
        || (last_focus_target && !(*last_focus_target == *target) && focused == last_focus_target->id()))
        window.focus(*target);
    last_focus_target = target;

    FrameLayout const layout = frame_layout(app);
    float const s = layout.scale();

    // The window body: the sidebar's column, with the tabs listed in it while they are vertical,
    // and the active tab's content beside it.
    auto sidebar = gui::div()
                       .id("sidebar-column")
                       .key_context("Sidebar")
                       .track_focus(this->sidebar.read(app).focus)
                       .flex()
                       .flex_col()
                       .flex_none()
                       .w(gui::px(layout.sidebar_column))
                       .h_full()
                       .overflow_hidden();
    // The sidebar's head is a caption area too, so that the window moves by its top, with the
    // Home and Settings buttons at its end.
    sidebar.child(gui::div()
                      .flex()
                      .flex_row()
                      .items_center()
                      .flex_none()
                      .h(gui::px(40 * s))
                      .w_full()
                      .pr(gui::px(4 * s))
                      .child(render_caption_area(cx, "sidebar-head", false).grow().basis(gui::px(0)).h_full())
                      .child(render_page_button(cx, PageKind::Home))
                      .child(render_page_button(cx, PageKind::Settings)));
    if (layout.tab_layout == TabLayout::Vertical)
        sidebar.child(render_tab_list(cx, layout));
    auto content
        = gui::div().id("window-content").flex().flex_col().grow().basis(gui::px(0)).min_w(gui::px(0)).h_full();
    content.child(render_panes(window, cx, layout));
    auto body = gui::div()
                    .id("window-body")
                    .flex()
                    .flex_row()
                    .grow()
                    .basis(gui::px(0))
                    .min_h(gui::px(0))
                    .w_full()
                    .child(std::move(sidebar))
                    .child(std::move(content));

    auto root = gui::div();
    add_tab_actions(root, cx.weak_entity());
    return ui::apply_ui_font(std::move(root)
                                 .id("workspace")
                                 .key_context("Workspace")
                                 .relative()
                                 .size_full()
                                 .flex()
                                 .flex_col()
                                 .bg(colour(ui::window_background_color()))
                                 .text_color(colour(ui::text_color()))
                                 .text_size(gui::px(14 * s))
                                 .when(gutter_dragging || sidebar_edge_dragging,
                                     [](auto& d) { std::move(d).cursor(gui::Cursor::ResizeColumn); })
                                 .when(layout.strip_in_title_bar(),
                                     [&](auto& d) { std::move(d).child(render_title_bar(window, cx, layout)); })
                                 .child(std::move(body)));
}

} // namespace vumo::app
