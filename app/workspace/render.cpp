#include "app/i18n/translate.h"
#include "app/settings/settings_store.h"
#include "app/workspace/window_metrics.h"
#include "app/workspace/workspace.h"
#include "gui/window/window.h"
#include "gui/window/window_host.h"
#include "ui/theme/colors.h"
#include "ui/theme/theme.h"
#include "ui/theme/ui_font.h"

#include <fmt/format.h>

// The window's render. Every frame it first brings what the window shows of the workspace up to
// date (its width, its title, the keyboard focus), then builds the root with the window body: the
// sidebar's column, and beside it the panes of the active tab with the tab strip where the
// settings put it. The window frame's caption, its tab strip and sidebar, and the panes' own views
// draw their parts plainly until they exist: tabs are rows of their names, a pane names its place
// (or the page that covers it). A click on a tab activates it; a press on a pane makes it the
// active pane.

namespace vumo::app {

namespace {

gui::Hsla colour(ui::Color color) { return ui::to_hsla(color); }

std::string tab_label(Workspace const& workspace, gui::App const& app, Tab const& tab)
{
    if (tab.name)
        return *tab.name;
    auto const& pane = tab.panes[tab.active_pane];
    if (auto page = workspace.page_tab_title(pane.id()))
        return page->first;
    return pane_display_name(pane.explorer.read(app)).value_or(std::string());
}

// One tab as a plain row: its name, marked when pinned; a click activates it.
gui::Div plain_tab(Workspace const& workspace, gui::App const& app, gui::WeakEntity<Workspace> const& weak, size_t t,
    FrameLayout const& layout)
{
    float const s = layout.scale();
    bool const active = t == workspace.active_tab;
    std::string label = tab_label(workspace, app, workspace.tabs[t]);
    if (workspace.tabs[t].pinned)
        label = fmt::format("\xF0\x9F\x93\x8C {}", label);
    return gui::div()
        .id(gui::ElementId("tab", t))
        .p_x(gui::px(12 * s))
        .p_y(gui::px(6 * s))
        .rounded(6 * s)
        .truncate()
        .when(active, [](auto& d) { std::move(d).bg(colour(ui::surface_color())); })
        .text_color(colour(active ? ui::text_color() : ui::secondary_text_color()))
        .on_click([weak, t](gui::ClickEvent const&, gui::Window&, gui::App& app) {
            (void)weak.update(app, [&](Workspace& ws, WorkspaceCx& cx) { ws.activate_tab(cx, t); });
        })
        .child(std::move(label));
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
    layout.sidebar_column = sidebar_column_width(
        { .collapsed = settings.sidebar_collapsed, .width_setting = settings.sidebar_width, .density = settings.density },
        layout.ui_scale);
    return layout;
}

gui::Div Workspace::render_tab_strip(WorkspaceCx& cx, FrameLayout const& layout) const
{
    float const s = layout.scale();
    auto strip = gui::div().id("tab-strip").flex().flex_row().items_center().gap(gui::px(4 * s)).p_x(gui::px(8 * s))
                     .h(gui::px(40 * s)).flex_none().min_w(gui::px(0)).overflow_x_hidden();
    auto const weak = cx.weak_entity();
    for (size_t t = 0; t < tabs.size(); ++t)
        strip.child(plain_tab(*this, cx, weak, t, layout).max_w(gui::px(200 * s)).flex_none());
    return strip;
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
                       .flex()
                       .flex_col()
                       .flex_none()
                       .w(gui::px(layout.sidebar_column))
                       .h_full()
                       .overflow_hidden();
    if (layout.tab_layout == TabLayout::Vertical) {
        auto list = gui::div().id("tab-list").flex().flex_col().gap(gui::px(2 * s)).p(gui::px(8 * s));
        auto const weak = cx.weak_entity();
        for (size_t t = 0; t < tabs.size(); ++t)
            list.child(plain_tab(*this, app, weak, t, layout));
        sidebar.child(std::move(list));
    }
    auto content = gui::div().id("window-content").flex().flex_col().grow().basis(gui::px(0)).min_w(gui::px(0)).h_full();
    if (layout.strip_in_title_bar())
        content.child(gui::div().id("title-bar").flex().flex_row().items_center().flex_none().child(render_tab_strip(cx, layout)));
    content.child(render_panes(window, cx, layout));
    auto body = gui::div().id("window-body").flex().flex_row().grow().basis(gui::px(0)).min_h(gui::px(0)).w_full()
                    .child(std::move(sidebar))
                    .child(std::move(content));

    return ui::apply_ui_font(gui::div()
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
                                 .child(std::move(body)));
}

} // namespace vumo::app
