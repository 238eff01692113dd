#include "app/settings/settings_store.h"
#include "app/workspace/workspace.h"
#include "core/location/location.h"
#include "platform/panic.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

// What panes, the sidebar and pages report to the workspace, and the reaction to a pane's
// navigation.

namespace vumo::app {

namespace {

template<class... F> struct Overloaded : F... {
    using F::operator()...;
};

bool is_step_of(HistoryEntry const& entry, PaneId pane)
{
    auto const* step = std::get_if<HistoryEntry::Step>(&entry.value);
    return step && step->pane == pane;
}

// The step from one folder to the next as sync browsing repeats it: further down by the
// components that follow, or up by a number of levels. None when neither path continues the other.
struct RelativeStep {
    std::vector<std::string> down;
    size_t up = 0;
};

std::optional<RelativeStep> relative_step(std::string_view from, std::string_view to)
{
    auto const old_parts = core::folded_components(from);
    auto const new_parts = core::folded_components(to);
    size_t const common = std::min(old_parts.size(), new_parts.size());
    for (size_t i = 0; i < common; ++i)
        if (old_parts[i].folded != new_parts[i].folded)
            return std::nullopt;
    RelativeStep step;
    if (new_parts.size() > old_parts.size()) {
        for (size_t i = old_parts.size(); i < new_parts.size(); ++i)
            step.down.push_back(new_parts[i].raw);
        return step;
    }
    if (new_parts.size() < old_parts.size()) {
        step.up = old_parts.size() - new_parts.size();
        return step;
    }
    return std::nullopt;
}

} // namespace

void Workspace::on_explorer_event(WorkspaceCx& cx, PaneId emitter, ExplorerEvent const& event)
{
    // The pane may have closed, or moved to another window, while its event waited.
    auto const found = find_pane(emitter);
    if (!found)
        return;
    auto const [tab, pane] = *found;
    auto const emitter_explorer = tabs[tab].panes[pane].explorer;
    using E = ExplorerEvent;
    std::visit(
        Overloaded {
            [&](E::OpenInNewTab const& e) { open_tab_after(cx, tab, e.location, e.activate); },
            [&](E::OpenInOtherPane const& e) { open_in_other_pane(cx, tab, pane, e.location); },
            [&](E::OpenInNewTabSelecting const& e) {
                open_tab_after(cx, tab, e.location, true);
                if (!e.names.empty())
                    active_explorer().update(cx, [&](Explorer& explorer, ExplorerCx& ecx) {
                        select_names_in(explorer, ecx, e.location.text, e.names);
                    });
            },
            [&](E::OpenTabsFor const& e) { open_tabs_for_locations(cx, tab, pane, e.locations); },
            [&](E::OpenInNewTabAt const& e) {
                open_tab_after(cx, tab, Location::of(e.text), true);
                active_explorer().update(cx, [&](Explorer& explorer, ExplorerCx& ecx) {
                    take_pending_item(explorer, ecx, { e.text, e.first_flag, e.second_flag });
                });
            },
            [&](E::ToggleSplit const&) {
                if (tabs[tab].panes.size() == 2)
                    close_other_pane(cx, tab, pane);
                else
                    open_in_second_pane(cx, tab, second_pane_location(cx, emitter_explorer));
            },
            [&](E::Activated const&) { activate_pane(cx, tab, pane); },
            [&](E::FocusOtherPane const&) {
                if (tabs[tab].panes.size() == 2)
                    activate_pane(cx, tab, 1 - pane);
            },
            [&](E::MoveFocus const& e) {
                if (e.move < g_focus_region_count)
                    move_focus_region(cx, static_cast<FocusRegion>(e.move));
            },
            [&](E::SyncSelection const& e) { forward_to_other_panes(cx, tab, pane, e.folder, e.names); },
            [&](E::BringToFront const&) {
                if (tab != active_tab)
                    activate_pane(cx, tab, pane);
            },
            [&](E::NeedsConnection const& e) { calls.note(fmt::format("open_net_dialog {}", e.location.text)); },
            [&](E::AskArchivePassword const& e) {
                calls.note(fmt::format("open_archive_password_prompt {}", e.archive));
            },
            [&](E::Navigated const& e) { on_pane_navigated(cx, tab, pane, e.folder, e.push, e.change); },
            [&](E::ShowPage const& e) {
                if (tab != active_tab || tabs[tab].active_pane != pane)
                    activate_pane(cx, tab, pane);
                close_active_page(cx);
                if (e.recycle_bin) {
                    recycle_page.reset();
                    open_recycle_bin_page(cx, false);
                } else {
                    open_home_page(cx, false);
                    focus_current_view(cx);
                }
                cx.notify();
                mirror_history_step(cx, emitter, e.change);
            },
            [&](E::LeftPage const& e) {
                std::erase_if(home_pages, [&](auto const& home) { return home.origin.host_pane == emitter; });
                if (recycle_page && recycle_page->origin.host_pane == emitter)
                    recycle_page.reset();
                focus_current_view(cx);
                cx.notify();
                mirror_history_step(cx, emitter, e.change);
            },
            [&](E::ShowHome const&) { show_home_page(cx, false, false); },
            [&](E::RevealOnHome const& e) { reveal_place_on_home(cx, e.path); },
            [&](E::OpenPath const& e) { open_path_from_pane(cx, tab, pane, e.path); },
            [&](E::ReloadFolder const& e) {
                for (auto& explorer : all_explorers())
                    explorer.update(cx, [&](Explorer& x, ExplorerCx& ecx) { reload_if_showing(x, ecx, e.path); });
            },
            [&](E::SidebarTreeListing const& e) {
                sidebar.update(cx, [&](Sidebar& s, gui::Context<Sidebar>&) {
                    s.calls.note(fmt::format("tree listing {} ({} names, {} entries)", e.path, e.names.size(),
                        e.entries.size()));
                });
            },
            [&](E::SidebarUpdate const& e) {
                // The tree answers whether it changed; until it exists nothing does.
                sidebar.update(cx, [&](Sidebar& s, gui::Context<Sidebar>&) {
                    s.calls.note(fmt::format("path update {}", e.path));
                });
            },
            [&](E::FollowInTree const& e) {
                sidebar.update(cx, [&](Sidebar& s, gui::Context<Sidebar>&) {
                    s.calls.note(fmt::format("follow in tree {}", e.path));
                });
            },
            [&](E::WindowMenu const& e) { open_window_menu(cx, e.point, false); },
            [&](E::OpenSettings const& e) {
                open_settings_page(cx, false);
                settings_page->page.update(cx, [&](SettingsPanel& page, gui::Context<SettingsPanel>&) {
                    page.calls.note(fmt::format("import {}", e.import_path));
                });
            },
            [&](E::ToggleSync const&) { toggle_sync_browsing(cx, tab); },
            [&](E::ToggleCompare const&) { toggle_compare_folders(cx, tab); },
            [&](E::SelectDifferences const&) { select_compare_differences(cx, tab); },
            [&](E::RenamePlace const& e) { calls.note(fmt::format("begin_place_rename {}", e.path)); },
            [&](E::PlaceMenu const& e) { calls.note(fmt::format("open_place_menu_at {}", e.path)); },
            [&](E::LayoutMenu const& e) { calls.note(fmt::format("open_layout_menu_at {}", e.text)); },
            [&](E::HistoryMenu const& e) {
                calls.note(fmt::format(
                    "open_history_menu_at {}", e.direction == HistoryDirection::Back ? "back" : "forward"));
            },
        },
        event.value);
}

void Workspace::open_in_other_pane(WorkspaceCx& cx, size_t tab, size_t emitter, Location location)
{
    VUMO_VERIFY(tab < tabs.size() && emitter < tabs[tab].panes.size());
    if (tabs[tab].panes.size() == 1) {
        open_in_second_pane(cx, tab, std::move(location));
        return;
    }
    size_t const other = 1 - emitter;
    tabs[tab].panes[other].explorer.update(
        cx, [&](Explorer& explorer, ExplorerCx& ecx) { go_to_location(explorer, ecx, std::move(location), {}); });
    activate_pane(cx, tab, other);
}

void Workspace::forward_to_other_panes(
    WorkspaceCx& cx, size_t tab, size_t emitter, std::string const& folder, std::vector<std::string> const& names)
{
    std::vector<gui::Entity<Explorer>> others;
    for (size_t p = 0; p < tabs[tab].panes.size(); ++p)
        if (p != emitter)
            others.push_back(tabs[tab].panes[p].explorer);
    for (auto& other : others)
        other.update(cx, [&](Explorer& explorer, ExplorerCx& ecx) { take_selection_from(explorer, ecx, folder, names); });
}

void Workspace::mirror_history_step(WorkspaceCx& cx, PaneId pane, core::HistoryAction const& change)
{
    if (change.kind == core::HistoryAction::Kind::Jump) {
        std::vector<size_t> found;
        if (change.to_back) {
            for (size_t i = history_cursor; i-- > 0 && found.size() < change.steps;)
                if (is_step_of(history[i], pane))
                    found.push_back(i);
            // Descending: each erase leaves the indices still to go where they were.
            for (size_t const i : found)
                history.erase(history.begin() + static_cast<ptrdiff_t>(i));
            history_cursor -= found.size();
            history.insert(history.begin() + static_cast<ptrdiff_t>(history_cursor), found.size(),
                HistoryEntry { HistoryEntry::Step { pane } });
        } else {
            for (size_t i = history_cursor; i < history.size() && found.size() < change.steps; ++i)
                if (is_step_of(history[i], pane))
                    found.push_back(i);
            for (auto i = found.rbegin(); i != found.rend(); ++i)
                history.erase(history.begin() + static_cast<ptrdiff_t>(*i));
            history.insert(history.begin() + static_cast<ptrdiff_t>(history_cursor), found.size(),
                HistoryEntry { HistoryEntry::Step { pane } });
            history_cursor += found.size();
        }
        refresh_history_buttons(cx);
    }
    if (menu) {
        bool const leads_here = std::ranges::any_of(menu->rows, [&](MenuRow const& row) {
            auto const* step = std::get_if<WorkspaceCommand::StepWorkspaceHistory>(&row.command.value);
            return step && step->pane == pane;
        });
        if (leads_here) {
            menu.reset();
            cx.notify();
        }
    }
}

void Workspace::reveal_place_on_home(WorkspaceCx& cx, std::string const& path)
{
    show_home_page(cx, false, false);
    auto const active = active_pane_id();
    for (auto& home : home_pages) {
        if (home.origin.host_pane != active)
            continue;
        home.page.update(cx, [&](HomePage& page, gui::Context<HomePage>& pcx) {
            page.focused_place = path;
            page.calls.note(fmt::format("focus place {}", path));
            pcx.notify();
        });
        return;
    }
}

void Workspace::open_path_from_pane(WorkspaceCx& cx, size_t tab, size_t emitter, std::string const& path)
{
    bool const active = tab == active_tab && emitter == tabs[tab].active_pane;
    bool const home_over_active = std::ranges::any_of(
        home_pages, [&](auto const& home) { return home.origin.host_pane == active_pane_id(); });
    if (active && home_over_active) {
        go_to_place_tab(cx, { PlaceRequest::Folder { Location::of(path) } });
        return;
    }
    tabs[tab].panes[emitter].explorer.update(
        cx, [&](Explorer& explorer, ExplorerCx& ecx) { go_to_location(explorer, ecx, Location::of(path), {}); });
}

void Workspace::on_pane_navigated(
    WorkspaceCx& cx, size_t tab, size_t pane, Location const& folder, bool push, core::HistoryAction const& change)
{
    PaneId const id = tabs[tab].panes[pane].id();
    if (push)
        record_history_step(cx, id);
    if (tab == active_tab && pane == tabs[tab].active_pane) {
        // The recycle bin stays only while its pane shows the folder it was opened from.
        if (recycle_page && recycle_page->origin.host_pane == id
            && !(recycle_page->origin.location && same_place(recycle_page->origin.location->text, folder.text)))
            recycle_page.reset();
        std::erase_if(home_pages, [&](auto const& home) { return !find_pane(home.origin.host_pane); });
        focus_current_view(cx);
    }
    mirror_history_step(cx, id, change);
    update_settings(cx, [&](Settings& settings) { push_recent(settings, folder.text); });

    auto& record = tabs[tab].panes[pane];
    if (record.second_path && !same_place(record.second_path->path, folder.text))
        record.second_path.reset();
    auto const previous = std::exchange(record.seen_folder, folder.text);
    if (previous && same_place(*previous, folder.text))
        return;
    if (tabs[tab].compare.on) {
        switch_comparison_off(cx, tab);
        cx.notify();
    }
    auto const& owner = tabs[tab];
    if (!owner.synced || owner.pinned || owner.panes.size() != 2 || pane != owner.active_pane || !previous)
        return;
    auto const step = relative_step(*previous, folder.text);
    if (!step)
        return;
    auto const other = current_location(owner.panes[1 - pane].explorer.read(cx));
    std::string const from = other ? other->text : std::string();
    if (step->down.empty())
        calls.note(fmt::format("start_sync_browse from {}: up {}", from, step->up));
    else
        calls.note(fmt::format("start_sync_browse from {}: down {}", from, fmt::join(step->down, "\\")));
}

void Workspace::on_sidebar_event(WorkspaceCx& cx, SidebarEvent const& event)
{
    using E = SidebarEvent;
    std::visit(Overloaded {
                   [&](E::OpenInNewTab const& e) { open_place_in_tab(cx, e.location, tabs.size(), e.activate); },
                   [&](E::RevealInTree const& e) {
                       sidebar.update(cx, [&](Sidebar& s, gui::Context<Sidebar>&) {
                           s.calls.note(fmt::format("reveal in tree {}", e.path));
                       });
                   },
                   [&](E::RunCommand const& e) { dispatch_command(cx, e.command); },
                   [&](E::OpenMenu const& e) { open_menu_at(cx, e.rows, e.point); },
                   [&](E::ItemMenu const& e) { calls.note(fmt::format("sidebar_item_menu {}", e.path)); },
                   [&](E::OpenPlace const& e) { go_to_place_tab(cx, { PlaceRequest::Folder { e.location } }); },
               },
        event.value);
}

void Workspace::on_recycle_bin_event(WorkspaceCx&, RecycleBinEvent const& event)
{
    calls.note(fmt::format("on_recycle_bin_event {}", event.value.index()));
}

} // namespace vumo::app
