#include "app/workspace/workspace.h"
#include "gui/element/view.h"
#include "gui/window/window.h"
#include "ui/theme/colors.h"
#include "ui/theme/theme.h"
#include "ui/theme/ui_font.h"

#include <fmt/format.h>

// The plain render of a window: a strip of its tabs over the active tab's panes, each pane named
// by its place (or by the page that covers it). The window frame with its caption, its sidebar and
// the panes' own views draw over this once they exist. A click on a tab activates it; a click on a
// pane makes it the active pane.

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

// What a pane shows: the title of the page over it, else its place.
std::string pane_text(Workspace const& workspace, gui::App const& app, Pane const& pane)
{
    if (auto page = workspace.page_tab_title(pane.id()))
        return page->first;
    auto const& explorer = pane.explorer.read(app);
    if (auto location = current_location(explorer))
        return location->text;
    return pane_display_name(explorer).value_or(std::string());
}

// The focus handle of the page over the pane, if one covers it.
std::optional<gui::FocusHandle> page_focus(Workspace const& workspace, gui::App const& app, PaneId pane)
{
    for (auto const& home : workspace.home_pages)
        if (home.origin.host_pane == pane)
            return home.page.read(app).focus;
    auto const over = [&](auto const& record) -> std::optional<gui::FocusHandle> {
        if (record && record->origin.host_pane == pane)
            return record->page.read(app).focus;
        return std::nullopt;
    };
    if (auto focus = over(workspace.settings_page))
        return focus;
    if (auto focus = over(workspace.recycle_page))
        return focus;
    if (auto focus = over(workspace.whats_new_page))
        return focus;
    return over(workspace.welcome_page);
}

} // namespace

gui::Div Workspace::render(gui::Window& window, WorkspaceCx& cx)
{
    gui::App& app = cx;
    window_width = window.viewport_size().width;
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

    float const s = static_cast<float>(ui::theme_state().ui_scale()) / 100.0f;
    auto const weak = cx.weak_entity();

    auto strip = gui::div().id("tab-strip").flex().flex_row().items_center().gap(gui::px(4 * s)).p_x(gui::px(8 * s))
                     .h(gui::px(40 * s)).flex_none().bg(colour(ui::chrome_background_color()));
    for (size_t t = 0; t < tabs.size(); ++t) {
        bool const active = t == active_tab;
        std::string label = tab_label(*this, app, tabs[t]);
        if (tabs[t].pinned)
            label = fmt::format("\xF0\x9F\x93\x8C {}", label);
        strip.child(
            gui::div()
                .id(gui::ElementId("tab", t))
                .p_x(gui::px(12 * s))
                .p_y(gui::px(6 * s))
                .rounded(6 * s)
                .max_w(gui::px(240 * s))
                .truncate()
                .when(active, [](auto& d) { std::move(d).bg(colour(ui::surface_color())); })
                .text_color(colour(active ? ui::text_color() : ui::secondary_text_color()))
                .on_click([weak, t](gui::ClickEvent const&, gui::Window&, gui::App& app) {
                    (void)weak.update(app, [&](Workspace& ws, WorkspaceCx& cx) { ws.activate_tab(cx, t); });
                })
                .child(std::move(label)));
    }

    auto const& tab = active_tab_record();
    auto panes = gui::div().id("panes").flex().flex_row().grow().gap(gui::px(1)).bg(colour(ui::divider_color()));
    for (size_t p = 0; p < tab.panes.size(); ++p) {
        auto const& pane = tab.panes[p];
        bool const active = p == tab.active_pane;
        float const share = tab.panes.size() == 1 ? 1.0f : (p == 0 ? tab.ratio : 1.0f - tab.ratio);
        auto body = gui::div()
                        .id("pane-body")
                        .grow()
                        .p(gui::px(16 * s))
                        .text_color(colour(ui::text_color()))
                        .child(pane_text(*this, app, pane));
        if (auto focus = page_focus(*this, app, pane.id()))
            body.track_focus(*focus);
        panes.child(
            gui::div()
                .id(gui::ElementId("pane", p))
                .key_context("Explorer")
                .track_focus(pane.explorer.read(app).focus)
                .flex()
                .flex_col()
                .basis(gui::px(0))
                .grow(share)
                .bg(colour(ui::surface_color()))
                .border_t(2)
                .border_color(colour(active ? ui::accent_color() : ui::surface_color()))
                .on_mouse_down(gui::MouseButton::Left,
                    [weak, t = active_tab, p](gui::MouseDownEvent const&, gui::Window&, gui::App& app) {
                        (void)weak.update(app, [&](Workspace& ws, WorkspaceCx& cx) { ws.activate_pane(cx, t, p); });
                    })
                .child(std::move(body)));
    }

    return ui::apply_ui_font(gui::div()
                                 .id("workspace")
                                 .key_context("Workspace")
                                 .size_full()
                                 .flex()
                                 .flex_col()
                                 .bg(colour(ui::window_background_color()))
                                 .text_size(gui::px(14 * s))
                                 .child(std::move(strip))
                                 .child(std::move(panes)));
}

} // namespace vumo::app
