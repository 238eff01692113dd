#include "app/display_prefs.h"
#include "app/i18n/translate.h"
#include "app/settings/settings_store.h"
#include "app/workspace/tab_strip_geometry.h"
#include "app/workspace/workspace.h"
#include "gui/window/window.h"
#include "gui/window/window_host.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

// What the controls of the tabs do to the workspace: closing, pinning, dragging and dropping
// tabs, scrolling the strip by a tab, the tabs' menus, and the commands that menu rows carry.
// Indices come from elements drawn in an earlier frame and from menus built before the tabs
// changed: each is checked, and one out of range does nothing.

namespace vumo::app {

namespace {

template<class... F> struct Overloaded : F... {
    using F::operator()...;
};

// Moves the tab at `from` to `to` as it is, whatever the pinned run: the pin toggle has just
// flipped the tab, so the run does not describe the list yet.
void reposition_tab(Workspace& workspace, size_t from, size_t to)
{
    auto& tabs = workspace.tabs;
    to = std::min(to, tabs.size() - 1);
    if (from == to)
        return;
    uint64_t const active_id = workspace.active_tab_record().id;
    Tab moved = std::move(tabs[from]);
    tabs.erase(tabs.begin() + static_cast<ptrdiff_t>(from));
    tabs.insert(tabs.begin() + static_cast<ptrdiff_t>(to), std::move(moved));
    workspace.active_tab = *tab_index_of(tabs, active_id);
}

// The tab a drop names: the one being dragged in this window, else the payload's own.
size_t dropped_tab(Workspace& workspace, DraggedTab const& payload)
{
    return std::exchange(workspace.dragging_tab, std::nullopt).value_or(payload.index);
}

} // namespace

std::vector<std::string> Workspace::tab_pane_titles(gui::App const& app, size_t tab) const
{
    std::vector<std::string> titles;
    if (tab >= tabs.size())
        return titles;
    for (auto const& pane : tabs[tab].panes) {
        if (auto page = page_tab_title(pane.id()))
            titles.push_back(std::move(page->first));
        else
            titles.push_back(pane_display_name(pane.explorer.read(app)).value_or(std::string()));
    }
    return titles;
}

void Workspace::keep_tab_widths(gui::App& app, size_t tab)
{
    if (settings_store(app).read(app).settings.tab_layout != TabLayout::Horizontal || tabs.size() < 2 || kept_tab_width)
        return;
    if (tab >= strip_layout->tabs.size())
        return;
    float const width = strip_layout->tabs[tab].size.width;
    if (width > 0)
        kept_tab_width = width;
}

void Workspace::close_tab_from_strip(WorkspaceCx& cx, size_t tab, bool middle_press)
{
    if (tab >= tabs.size() || (middle_press && tabs[tab].pinned))
        return;
    keep_tab_widths(cx, tab);
    close_tab(cx, tab);
    cx.notify();
}

void Workspace::toggle_tab_pin(WorkspaceCx& cx, size_t tab)
{
    if (tab >= tabs.size())
        return;
    Tab& flipped = tabs[tab];
    flipped.pinned = !flipped.pinned;
    flipped.name.reset();
    bool const now_pinned = flipped.pinned;
    auto const pinned = static_cast<size_t>(std::ranges::count_if(tabs, [](Tab const& t) { return t.pinned; }));
    reposition_tab(*this, tab, pin_flip_position(pinned, now_pinned));
    keep_pinned_flags(cx);
    cx.notify();
}

void Workspace::scroll_strip_by_tab(WorkspaceCx& cx, bool towards_right)
{
    auto const& layout = *strip_layout;
    std::vector<TabSpan> spans;
    spans.reserve(layout.tabs.size());
    for (auto const& rect : layout.tabs)
        spans.push_back({ rect.origin.x, rect.size.width });
    gui::Bounds const visible = layout.scroll.viewport();
    gui::Point const offset = layout.scroll.offset();
    float const next = offset_after_scroll_step(
        spans, visible.origin.x, visible.size.width, offset.x, -layout.scroll.max_offset().x, towards_right);
    if (next == offset.x)
        return;
    layout.scroll.set_offset({ next, offset.y });
    cx.notify();
}

void Workspace::release_kept_width(WorkspaceCx& cx, gui::Point pointer)
{
    if (!kept_tab_width)
        return;
    auto const strip = cells->strip_bounds;
    if (strip && strip->contains(pointer))
        return;
    kept_tab_width.reset();
    cx.notify();
}

void Workspace::begin_tab_drag(size_t tab)
{
    if (tab >= tabs.size())
        return;
    drag_start_order.clear();
    for (auto const& t : tabs)
        drag_start_order.emplace_back(t.id, t.pinned);
    dragging_tab = tab;
}

void Workspace::drag_tab_over(WorkspaceCx& cx, DraggedTab const& payload, size_t slot)
{
    size_t const from = dragging_tab.value_or(payload.index);
    if (from >= tabs.size() || slot >= tabs.size() || from == slot)
        return;
    // The dragged tab takes the slot's place within its own group.
    uint64_t const id = tabs[from].id;
    move_tab(cx, from, slot);
    dragging_tab = tab_index_of(tabs, id);
}

void Workspace::drop_on_tab_slot(WorkspaceCx& cx)
{
    // The order was set while the tab moved over the slots.
    dragging_tab.reset();
    drag_start_order.clear();
    cx.notify();
}

void Workspace::drop_tab_at_end(WorkspaceCx& cx, DraggedTab const& payload)
{
    size_t const tab = dropped_tab(*this, payload);
    drag_start_order.clear();
    move_tab(cx, tab, tabs.empty() ? 0 : tabs.size() - 1);
    cx.notify();
}

void Workspace::drop_tab_on_pin_zone(WorkspaceCx& cx, DraggedTab const& payload)
{
    size_t const tab = dropped_tab(*this, payload);
    drag_start_order.clear();
    if (tab < tabs.size() && !tabs[tab].pinned)
        toggle_tab_pin(cx, tab);
    cx.notify();
}

std::vector<MenuRow> Workspace::tab_context_menu(gui::App&, size_t tab) const
{
    using C = WorkspaceCommand;
    if (tab >= tabs.size())
        return {};
    auto const row = [&](std::string_view key, C::TabAction action) {
        return MenuRow { translate_or_key(key), { C::OnTab { tab, action } } };
    };
    std::vector<MenuRow> rows;
    rows.push_back(row(tabs[tab].pinned ? "tabs.unpin" : "tabs.pin", C::TabAction::TogglePin));
    rows.push_back(row("tabs.duplicate", C::TabAction::Duplicate));
    rows.push_back(row("tabs.close", C::TabAction::Close));
    if (tabs.size() > 1)
        rows.push_back(row("tabs.close_others", C::TabAction::CloseOthers));
    if (tab + 1 < tabs.size())
        rows.push_back(row("tabs.close_right", C::TabAction::CloseToTheRight));
    return rows;
}

std::vector<MenuRow> Workspace::tab_list_header_menu(gui::App& app) const
{
    using C = WorkspaceCommand;
    auto const& settings = settings_store(app).read(app).settings;
    std::vector<MenuRow> rows;
    rows.push_back({ translate_or_key("sidebar.new_tab"), { C::GoToFolder {} } });
    rows.push_back({ translate_or_key("sidebar.reopen_closed_tab"), { C::ReopenClosedTab {} } });
    rows.push_back({ translate_or_key("layout.edit_menu"), { C::EditLayout {} } });
    rows.push_back({ translate_or_key("sidebar.follow_folder"), { C::SetSidebar { C::SidebarChoice::FollowFolder } },
        settings.sidebar_follow });
    if (!settings.recycle_pinned)
        rows.push_back(
            { translate_or_key("sidebar.add_recycle"), { C::SetSidebar { C::SidebarChoice::AddRecycleBin } } });
    return rows;
}

void Workspace::next_tab(WorkspaceCx& cx) { activate_tab(cx, (active_tab + 1) % tabs.size()); }

void Workspace::prev_tab(WorkspaceCx& cx) { activate_tab(cx, (active_tab + tabs.size() - 1) % tabs.size()); }

void Workspace::close_active_tab_or_pane(WorkspaceCx& cx)
{
    Tab const& tab = active_tab_record();
    if (tab.panes.size() < 2)
        close_tab(cx, active_tab);
    else
        close_pane(cx, active_tab, tab.active_pane);
}

void Workspace::new_tab_from_setting(WorkspaceCx& cx)
{
    switch (settings_store(cx).read(cx).settings.new_tab) {
    case NewTabStart::GoToFolder:
        open_location_palette(cx, false);
        return;
    case NewTabStart::Home:
        open_home(cx, true, false);
        return;
    case NewTabStart::CurrentFolder:
        insert_tab(cx, new_tab_location(cx), tabs.size(), true);
        return;
    }
}

void Workspace::open_location_palette(WorkspaceCx& cx, bool command_mode)
{
    // The palette is not built yet: the request is kept, and a new tab on the active pane's place
    // is what the user gets meanwhile.
    calls.note(fmt::format("open_location_palette {}", command_mode ? "commands" : "places"));
    if (!command_mode)
        open_new_tab(cx);
}

std::vector<MenuRow> Workspace::window_menu_rows(bool zoomed, bool with_layout) const
{
    using C = WorkspaceCommand;
    using S = C::WindowState;
    std::vector<MenuRow> rows {
        { translate_or_key("sidebar.reopen_closed_tab"), { C::ReopenClosedTab {} } },
        { translate_or_key("window.minimize"), { C::ChangeWindow { S::Minimize } } },
        zoomed ? MenuRow { translate_or_key("window.restore"), { C::ChangeWindow { S::Restore } } }
               : MenuRow { translate_or_key("window.maximize"), { C::ChangeWindow { S::Maximize } } },
        { translate_or_key("window.close"), { C::ChangeWindow { S::Close } } },
        { translate_or_key("settings.menu"), { C::OpenSettings {} } },
    };
    if (with_layout)
        rows.push_back({ translate_or_key("layout.edit_menu"), { C::EditLayout {} } });
    return rows;
}

void Workspace::open_window_menu(WorkspaceCx& cx, gui::Point point, bool with_layout)
{
    auto const* window = this->window(cx);
    bool const zoomed = window && window->host() && window->host()->is_maximized();
    open_menu_at(cx, window_menu_rows(zoomed, with_layout), point);
}

void Workspace::dispatch_command(WorkspaceCx& cx, WorkspaceCommand const& command)
{
    using C = WorkspaceCommand;
    std::visit(Overloaded {
                   [&](C::StepWorkspaceHistory const& step) { step_if_expected(cx, step.back, step.pane); },
                   [&](C::ReopenClosedTab) { reopen_closed_tab(cx); },
                   [&](C::ActivateTab const& c) { activate_tab(cx, c.index); },
                   [&](C::GoToFolder) { new_tab_from_setting(cx); },
                   [&](C::OpenWorkspaces) { calls.note("prompt_workspace_name"); },
                   [&](C::ChangeWindow const& c) {
                       auto* window = this->window(cx);
                       if (!window)
                           return;
                       if (c.state == C::WindowState::Close) {
                           window->remove();
                           return;
                       }
                       auto* host = window->host();
                       if (!host)
                           return;
                       if (c.state == C::WindowState::Minimize)
                           host->minimize();
                       else if (c.state == C::WindowState::Maximize)
                           host->maximize();
                       else
                           host->restore();
                   },
                   [&](C::OpenSettings) { show_settings_page(cx); },
                   [&](C::EditLayout) { calls.note("enter_layout_edit"); },
                   [&](C::OnTab const& c) {
                       if (c.index >= tabs.size())
                           return;
                       switch (c.action) {
                       case C::TabAction::TogglePin:
                           toggle_tab_pin(cx, c.index);
                           return;
                       case C::TabAction::Duplicate:
                           if (auto location
                               = current_location(tabs[c.index].panes[tabs[c.index].active_pane].explorer.read(cx)))
                               insert_tab(cx, std::move(*location), c.index + 1, true);
                           return;
                       case C::TabAction::Close:
                           close_tab(cx, c.index);
                           return;
                       case C::TabAction::CloseOthers:
                       case C::TabAction::CloseToTheRight: {
                           uint64_t const keep = tabs[c.index].id;
                           bool const others = c.action == C::TabAction::CloseOthers;
                           // From the end, so that the indices still to close stay valid.
                           for (size_t t = tabs.size(); t-- > 0;) {
                               if (tabs[t].id == keep || (!others && t < c.index) || tabs[t].pinned)
                                   continue;
                               close_tab(cx, t);
                           }
                           if (auto const kept = tab_index_of(tabs, keep))
                               activate_tab(cx, *kept);
                           return;
                       }
                       }
                   },
                   [&](C::SetSidebar const& c) {
                       update_settings(cx, [&](Settings& settings) {
                           if (c.choice == C::SidebarChoice::FollowFolder)
                               settings.sidebar_follow = !settings.sidebar_follow;
                           else
                               settings.recycle_pinned = true;
                       });
                       cx.notify();
                   },
               },
        command.value);
}

} // namespace vumo::app
