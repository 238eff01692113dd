#include "app/settings/settings_store.h"
#include "app/workspace/workspace.h"
#include "gui/window/window.h"

#include <algorithm>
#include <utility>

// Opening, inserting, closing, reopening and moving tabs and panes.

namespace vumo::app {

size_t pinned_run(std::vector<Tab> const& tabs)
{
    return static_cast<size_t>(std::ranges::find_if(tabs, [](Tab const& tab) { return !tab.pinned; }) - tabs.begin());
}

std::optional<size_t> tab_index_of(std::vector<Tab> const& tabs, uint64_t id)
{
    auto const found = std::ranges::find_if(tabs, [&](Tab const& tab) { return tab.id == id; });
    if (found == tabs.end())
        return std::nullopt;
    return static_cast<size_t>(found - tabs.begin());
}

namespace {

// A pane leaves the window: the pages laid over it go with it.
void drop_pages_of(Workspace& workspace, gui::App& app, PaneId pane)
{
    auto const drop = [&](auto& record) {
        if (record && record->origin.host_pane == pane)
            record.reset();
    };
    drop(workspace.settings_page);
    drop(workspace.recycle_page);
    drop(workspace.whats_new_page);
    if (workspace.welcome_page && workspace.welcome_page->origin.host_pane == pane)
        workspace.drop_welcome_page(app);
    std::erase_if(workspace.home_pages, [&](auto const& home) { return home.origin.host_pane == pane; });
}

std::optional<Location> folder_of(gui::App const& app, Pane const& pane)
{
    auto const& explorer = pane.explorer.read(app);
    if (explorer.folder)
        return explorer.folder;
    return current_location(explorer);
}

// What reopening the tab brings back: the page that covered it, or its folders.
ClosedTab closed_record(Workspace const& workspace, gui::App const& app, Tab const& tab)
{
    ClosedTab closed;
    closed.tab_id = tab.id;
    closed.pinned = tab.pinned;
    closed.name = tab.name;
    for (auto const& pane : tab.panes) {
        if (workspace.settings_page && workspace.settings_page->origin.host_pane == pane.id())
            closed.kind = ClosedTab::Kind::Settings;
        else if (workspace.recycle_page && workspace.recycle_page->origin.host_pane == pane.id())
            closed.kind = ClosedTab::Kind::RecycleBin;
        if (auto folder = folder_of(app, pane))
            closed.locations.push_back(std::move(*folder));
    }
    return closed;
}

} // namespace

Pane Workspace::new_pane(WorkspaceCx& cx, Location location, gui::Instant requested_at, PaneOptions const& options)
{
    std::shared_ptr<PlaceList const> places;
    if (!tabs.empty())
        places = active_explorer().read(cx).places;
    Pane pane;
    pane.seen_folder = location.text;
    pane.explorer = cx.app().make<Explorer>([&](ExplorerCx&) {
        return new_explorer(std::move(location), options, requested_at, services, std::move(places));
    });
    pane.events = cx.subscribe<ExplorerEvent>(pane.explorer,
        [](Workspace& ws, gui::Entity<Explorer> const& emitter, ExplorerEvent const& event, WorkspaceCx& cx) {
            ws.on_explorer_event(cx, emitter.id(), event);
        });
    pane.changes
        = cx.observe(pane.explorer, [](Workspace&, gui::Entity<Explorer> const&, WorkspaceCx& cx) { cx.notify(); });
    return pane;
}

size_t Workspace::insert_tab(WorkspaceCx& cx, Location location, size_t index, bool activate)
{
    index = std::clamp(index, pinned_run(tabs), tabs.size());
    Tab tab;
    tab.panes.push_back(new_pane(cx, std::move(location), cx.app().clock().now()));
    tab.id = next_tab_id();
    tabs.insert(tabs.begin() + static_cast<ptrdiff_t>(index), std::move(tab));
    // The tabs share the strip's width again.
    kept_tab_width.reset();
    if (activate) {
        insert_anchor = {};
        active_tab = index;
    } else if (index <= active_tab) {
        ++active_tab;
    }
    focus_current_view(cx);
    cx.notify();
    return index;
}

void Workspace::open_tab_after(WorkspaceCx& cx, size_t tab, Location location, bool activate)
{
    if (tab >= tabs.size())
        return;
    uint64_t const source = tabs[tab].id;
    size_t index = tab + 1;
    if (tab == active_tab && insert_anchor.valid && insert_anchor.source == source) {
        if (auto const last = tab_index_of(tabs, insert_anchor.last_inserted))
            index = std::max(index, *last + 1);
    }
    size_t const used = insert_tab(cx, std::move(location), index, activate);
    if (!activate && tab == active_tab)
        insert_anchor = { true, source, tabs[used].id };
}

void Workspace::open_tabs_for_locations(WorkspaceCx& cx, size_t tab, size_t pane, std::vector<Location> locations)
{
    if (tab >= tabs.size() || pane >= tabs[tab].panes.size())
        return;
    auto const shown = tabs[tab].panes[pane].explorer.read(cx).folder;
    uint64_t const source = tabs[tab].id;
    std::optional<uint64_t> last;
    for (auto& location : locations) {
        if (shown && same_place(shown->text, location.text))
            continue;
        auto const from = tab_index_of(tabs, source);
        if (!from)
            return;
        if (*from == active_tab) {
            open_tab_after(cx, *from, std::move(location), false);
            continue;
        }
        // The emitter's tab lies in the background: its new tabs follow it in the order asked.
        size_t index = *from + 1;
        if (auto const at = last ? tab_index_of(tabs, *last) : std::nullopt)
            index = *at + 1;
        last = tabs[insert_tab(cx, std::move(location), index, false)].id;
    }
}

void Workspace::close_pane(WorkspaceCx& cx, size_t tab, size_t pane)
{
    if (tab >= tabs.size() || tabs[tab].panes.size() != 2 || pane > 1)
        return;
    auto& record = tabs[tab];
    if (auto folder = folder_of(cx, record.panes[pane])) {
        ClosedTab closed;
        closed.kind = ClosedTab::Kind::Pane;
        closed.locations.push_back(std::move(*folder));
        closed.tab_id = record.id;
        remember_closed(std::move(closed));
    }
    drop_pages_of(*this, cx, record.panes[pane].id());
    record.panes.erase(record.panes.begin() + static_cast<ptrdiff_t>(pane));
    record.active_pane = 0;
    record.synced = false;
    switch_comparison_off(cx, tab);
    if (active_tab != tab)
        insert_anchor = {};
    active_tab = tab;
    focus_current_view(cx);
    cx.notify();
}

void Workspace::close_tab(WorkspaceCx& cx, size_t tab)
{
    if (tab >= tabs.size())
        return;
    if (tabs.size() == 1) {
        if (settings_store(cx).read(cx).settings.last_tab == LastTabAction::Home) {
            remember_closed(closed_record(*this, cx, tabs[0]));
            bool const has_home = std::ranges::any_of(
                home_pages, [&](auto const& home) { return home.origin.host_pane == active_pane_id(); });
            if (!has_home)
                open_home(cx, false, true);
        } else if (auto* window = this->window(cx)) {
            window->remove();
        }
        return;
    }
    remember_closed(closed_record(*this, cx, tabs[tab]));
    for (auto const& pane : tabs[tab].panes)
        drop_pages_of(*this, cx, pane.id());
    tabs.erase(tabs.begin() + static_cast<ptrdiff_t>(tab));
    if (active_tab == tab) {
        insert_anchor = {};
        active_tab = tab > 0 ? tab - 1 : 0;
    } else if (active_tab > tab) {
        --active_tab;
    }
    focus_current_view(cx);
    cx.notify();
}

void Workspace::reopen_closed_tab(WorkspaceCx& cx)
{
    if (closed_tabs.empty())
        return;
    ClosedTab closed = std::move(closed_tabs.back());
    closed_tabs.pop_back();
    switch (closed.kind) {
    case ClosedTab::Kind::Settings:
        open_settings_page(cx, true);
        return;
    case ClosedTab::Kind::RecycleBin:
        show_recycle_bin_page(cx, true);
        return;
    case ClosedTab::Kind::Pane:
        if (auto const tab = tab_index_of(tabs, closed.tab_id); tab && tabs[*tab].panes.size() == 1) {
            open_in_second_pane(cx, *tab, std::move(closed.locations.front()));
            record_history_step(cx, active_pane_id());
            return;
        }
        break;
    case ClosedTab::Kind::Tab:
        break;
    }
    if (closed.locations.empty())
        return;
    if (closed.locations.size() == 1) {
        if (auto const found = find_tab_showing_place(cx, closed.locations.front().text)) {
            activate_pane(cx, found->first, found->second);
            return;
        }
    }
    // A pinned tab comes back at the end of the pinned run (where an insert at 0 lands).
    size_t const tab = insert_tab(cx, closed.locations.front(), closed.pinned ? 0 : tabs.size(), true);
    if (closed.pinned) {
        tabs[tab].pinned = true;
        tabs[tab].name = closed.name;
        tabs[tab].panes.front().explorer.update(
            cx, [](Explorer& explorer, ExplorerCx& ecx) { set_pinned_tab(explorer, ecx, true); });
    }
    if (closed.locations.size() > 1)
        open_in_second_pane(cx, active_tab, closed.locations[1]);
    record_history_step(cx, active_pane_id());
}

void Workspace::move_tab(WorkspaceCx& cx, size_t tab, size_t index)
{
    if (tab >= tabs.size())
        return;
    size_t const pinned = pinned_run(tabs);
    index = tabs[tab].pinned ? std::min(index, pinned - 1) : std::clamp(index, pinned, tabs.size() - 1);
    if (index == tab)
        return;
    uint64_t const active_id = active_tab_record().id;
    Tab moved = std::move(tabs[tab]);
    tabs.erase(tabs.begin() + static_cast<ptrdiff_t>(tab));
    tabs.insert(tabs.begin() + static_cast<ptrdiff_t>(index), std::move(moved));
    active_tab = *tab_index_of(tabs, active_id);
    cx.notify();
}

void Workspace::remember_closed(ClosedTab closed)
{
    closed_tabs.push_back(std::move(closed));
    if (closed_tabs.size() > closed_tabs_limit)
        closed_tabs.erase(closed_tabs.begin());
}

} // namespace vumo::app
