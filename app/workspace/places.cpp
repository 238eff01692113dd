#include "app/settings/settings_store.h"
#include "app/workspace/workspace.h"
#include "core/location/location.h"
#include "core/location/remote_address.h"

#include <algorithm>
#include <utility>

// Where a requested place is shown: in the active pane, in a tab that shows it already, or in a
// new tab after the current one; pages opened in a tab of their own, and the questions other parts
// ask about the active pane's location.

namespace vumo::app {

namespace {

std::optional<size_t> tab_with_id(std::vector<Tab> const& tabs, uint64_t id)
{
    auto const found = std::ranges::find_if(tabs, [&](Tab const& tab) { return tab.id == id; });
    if (found == tabs.end())
        return std::nullopt;
    return static_cast<size_t>(found - tabs.begin());
}

// The parent folder and the final name of an item's path, when it has both.
std::optional<std::pair<std::string, std::string>> split_item_path(std::string const& path)
{
    auto parent = core::parent_location(path);
    auto name = core::path_display_name(path);
    if (!parent || !name)
        return std::nullopt;
    return std::pair { std::move(*parent), std::move(*name) };
}

} // namespace

Location Workspace::new_tab_location(gui::App const& app) const
{
    if (auto location = current_location(active_explorer().read(app)))
        return *location;
    return home_folder_location();
}

void Workspace::open_new_tab(WorkspaceCx& cx)
{
    pending_origin = active_pane_id();
    insert_tab(cx, new_tab_location(cx), tabs.size(), true);
}

PaneOrigin Workspace::pane_origin(gui::App const& app, bool in_own_tab)
{
    auto const taken = std::exchange(pending_origin, std::nullopt);
    PaneOrigin origin;
    if (auto location = current_location(active_explorer().read(app)))
        origin.location = Location::local(std::move(location->text));
    origin.host_pane = active_pane_id();
    if (in_own_tab && taken)
        origin.origin_pane = *taken;
    origin.in_own_tab = in_own_tab;
    return origin;
}

void Workspace::activate_tab(WorkspaceCx& cx, size_t index)
{
    if (index >= tabs.size())
        return;
    if (index != active_tab)
        insert_anchor = {};
    active_tab = index;
    focus_current_view(cx);
    cx.notify();
}

void Workspace::open_place_in_tab(WorkspaceCx& cx, Location location, size_t index, bool activate)
{
    if (settings_store(cx).read(cx).settings.one_tab_per_folder) {
        if (auto const found = find_tab_showing_place(cx, location.text)) {
            if (activate) {
                auto const [tab, pane] = *found;
                if (tab < tabs.size() && pane < tabs[tab].panes.size()) {
                    tabs[tab].active_pane = pane;
                    active_tab = tab;
                    focus_current_view(cx);
                    cx.notify();
                }
            } else {
                tab_mark = TabMark { tabs[found->first].id, tab_mark ? tab_mark->count + 1 : 0 };
                cx.notify();
            }
            return;
        }
    }
    insert_tab(cx, std::move(location), index, activate);
}

void Workspace::go_to_place_tab(WorkspaceCx& cx, PlaceRequest request)
{
    if (auto* in_new_tab = std::get_if<PlaceRequest::FolderInNewTab>(&request.value)) {
        open_tab_after(cx, active_tab, std::move(in_new_tab->location), in_new_tab->activate);
        return;
    }
    // The target folder, and the item to select in it for a reveal.
    std::optional<Location> target;
    std::optional<std::string> reveal_name;
    if (auto* folder = std::get_if<PlaceRequest::Folder>(&request.value)) {
        target = folder->location;
    } else if (auto* reveal = std::get_if<PlaceRequest::Reveal>(&request.value)) {
        if (auto split = split_item_path(reveal->path)) {
            target = Location::local(std::move(split->first));
            reveal_name = std::move(split->second);
        }
    }

    if (target) {
        // A pinned tab keeps its folder: another place opens in a tab of its own after it.
        auto const& explorer = active_explorer().read(cx);
        bool const shows_target = [&] {
            if (explorer.folderless && explorer.pinned)
                return true;
            auto const here = current_location(explorer);
            return here && same_place(here->text, target->text);
        }();
        if (active_tab_record().pinned && !shows_target) {
            size_t index = active_tab + 1;
            if (insert_anchor.valid && insert_anchor.source == active_tab_record().id)
                if (auto const last = tab_with_id(tabs, insert_anchor.last_inserted))
                    index = std::max(active_tab, *last) + 1;
            uint64_t const previous = active_tab_record().id;
            size_t const count = tabs.size();
            open_place_in_tab(cx, *target, index, true);
            if (tabs.size() > count)
                insert_anchor = { false, previous, 0 };
            if (reveal_name)
                active_explorer().update(
                    cx, [&](Explorer& x, ExplorerCx& ecx) { select_names_here(x, ecx, { *reveal_name }); });
            return;
        }

        // From a Home page in a tab of its own to the tab that shows the place already.
        auto const active = active_pane_id();
        auto const home = std::ranges::find_if(
            home_pages, [&](auto const& record) { return record.origin.host_pane == active; });
        if (home != home_pages.end() && home->origin.in_own_tab
            && settings_store(cx).read(cx).settings.one_tab_per_folder) {
            auto const found = find_tab_showing_place(cx, target->text);
            if (found && found->first != active_tab) {
                PaneId const shown = tabs[found->first].panes[found->second].id();
                PaneOrigin const origin = home->origin;
                home_pages.erase(home);
                close_page_tab(cx, origin);
                if (auto const again = find_pane(shown)) {
                    activate_pane(cx, again->first, again->second);
                    if (reveal_name)
                        active_explorer().update(
                            cx, [&](Explorer& x, ExplorerCx& ecx) { select_names_here(x, ecx, { *reveal_name }); });
                }
                return;
            }
        }
    }

    // In place: the pane leaves its Home page.
    auto const active = active_pane_id();
    std::erase_if(home_pages, [&](auto const& record) { return record.origin.host_pane == active; });
    focus_current_view(cx);
    if (std::holds_alternative<PlaceRequest::RecycleBin>(request.value)) {
        show_recycle_bin_page(cx, false);
        return;
    }
    if (!target) {
        active_explorer().update(cx, [](Explorer& explorer, ExplorerCx& ecx) { leave_special_page(explorer, ecx); });
        return;
    }
    std::vector<std::string> names;
    if (reveal_name)
        names.push_back(*reveal_name);
    active_explorer().update(cx, [&](Explorer& explorer, ExplorerCx& ecx) {
        go_to_location(explorer, ecx, std::move(*target), std::move(names));
    });
}

void Workspace::close_page_tab(WorkspaceCx& cx, PaneOrigin const& origin)
{
    auto const host = origin.in_own_tab ? find_pane(origin.host_pane) : std::nullopt;
    if (!host || tabs.size() == 1) {
        focus_current_view(cx);
        cx.notify();
        return;
    }
    size_t const closing = host->first;
    auto back = origin.origin_pane ? find_pane(origin.origin_pane) : std::nullopt;
    close_tab(cx, closing);
    if (back) {
        size_t j = back->first;
        if (closing < j)
            --j;
        if (j != active_tab && j < tabs.size()) {
            insert_anchor = {};
            active_tab = j;
            focus_current_view(cx);
        }
    }
    cx.notify();
}

void Workspace::open_home(WorkspaceCx& cx, bool new_tab, bool fresh_history)
{
    if (new_tab)
        open_new_tab(cx);
    else
        close_active_page(cx);
    open_home_page(cx, new_tab);
    bool const stepped = active_explorer().update(cx, [&](Explorer& explorer, ExplorerCx& ecx) {
        return take_special_page_step(explorer, ecx, SpecialPage::Home, fresh_history);
    });
    if (stepped)
        record_history_step(cx, active_pane_id());
    focus_current_view(cx);
    cx.notify();
}

bool Workspace::active_pane_has_page() const { return page_tab_title(active_pane_id()).has_value(); }

std::optional<Location> Workspace::active_location_unless_page(gui::App const& app) const
{
    if (active_pane_has_page())
        return std::nullopt;
    auto location = current_location(active_explorer().read(app));
    if (!location)
        return std::nullopt;
    return Location::local(std::move(location->text));
}

std::optional<Location> Workspace::active_folder_for_shelf(gui::App const& app) const
{
    if (active_pane_has_page())
        return std::nullopt;
    auto const& explorer = active_explorer().read(app);
    if (explorer.folderless || !explorer.folder)
        return std::nullopt;
    return Location::local(explorer.folder->text);
}

void Workspace::reveal_in_active_pane(WorkspaceCx& cx, std::string const& path)
{
    auto split = split_item_path(path);
    if (!split)
        return;
    active_explorer().update(cx, [&](Explorer& explorer, ExplorerCx& ecx) {
        go_to_location(explorer, ecx, Location::of(std::move(split->first)), { std::move(split->second) });
    });
    focus_current_view(cx);
}

std::optional<std::string> place_name_entry(std::map<std::string, std::string> const& map, std::string_view path)
{
    std::string key = core::location_lookup_key(path);
    if (key.size() == 3 && key[1] == ':' && key[2] == '\\')
        key.pop_back();
    auto const found = map.find(key);
    if (found == map.end())
        return std::nullopt;
    return found->second;
}

std::optional<Location> first_location_named(std::vector<Location> const& locations, std::vector<std::string> const& names)
{
    for (auto const& location : locations) {
        auto const name = core::path_display_name(location.text);
        if (name && std::ranges::find(names, *name) != names.end())
            return location;
    }
    return std::nullopt;
}

} // namespace vumo::app
