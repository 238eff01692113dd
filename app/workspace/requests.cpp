#include "app/workspace/requests.h"

#include "app/platform/window_front.h"
#include "app/workspace/workspace.h"
#include "core/location/location.h"
#include "core/location/remote_address.h"
#include "gui/window/window.h"

#include <atomic>

// The steps that code outside a window runs in it: the takeover's early marks and the regular
// request that claims them, the automation interface's "open", the global hot key and the tray.
// Each runs on the UI thread as an update of the window's workspace.

namespace vumo::app {

namespace {

std::atomic<uint64_t> g_early_open_stamp { 0 };

} // namespace

std::string debug_text(OpenTarget const& target)
{
    if (auto const* folder = std::get_if<OpenTarget::Folder>(&target.value))
        return "Folder(" + folder->path + ")";
    return std::holds_alternative<OpenTarget::Home>(target.value) ? "Home" : "RecycleBin";
}

uint64_t next_early_open_stamp() { return g_early_open_stamp.fetch_add(1) + 1; }

std::vector<std::string> names_to_select(std::vector<std::string> const& items)
{
    std::vector<std::string> names;
    names.reserve(items.size());
    for (auto const& item : items) {
        std::string_view path = item;
        while (!path.empty() && (path.back() == '\\' || path.back() == '/'))
            path.remove_suffix(1);
        auto const cut = path.find_last_of("\\/");
        std::string_view const name = cut == std::string_view::npos ? path : path.substr(cut + 1);
        if (!name.empty())
            names.emplace_back(name);
    }
    return names;
}

namespace {

// Where a pane is for a request: the folder it shows, else the place of the view it shows
// instead; none without either.
std::optional<Location> request_location(Explorer const& pane) { return current_location(pane); }

bool same_request_place(std::optional<Location> const& location, std::string_view path)
{
    return location && same_place(location->text, path);
}

// Takes the page away from the active pane, which shows its folder again.
void take_active_pane_page(Workspace& workspace, WorkspaceCx& cx)
{
    if (workspace.active_pane_has_page())
        workspace.close_active_page(cx);
    workspace.active_explorer().update(cx, [](Explorer& x, ExplorerCx& ecx) {
        if (x.special_page != SpecialPage::None)
            leave_special_page(x, ecx);
    });
}

} // namespace

bool Workspace::mark_early_open(WorkspaceCx& cx, OpenRequest const& request)
{
    uint64_t const stamp = next_early_open_stamp();
    if (auto const* folder = std::get_if<OpenTarget::Folder>(&request.target.value)) {
        if (active_tab < tabs.size() && tabs[active_tab].active_pane < tabs[active_tab].panes.size()) {
            Pane& pane = active_pane_record();
            if (same_request_place(request_location(pane.explorer.read(cx)), folder->path))
                pane.early_open = EarlyOpen { folder->path, stamp };
        }
    } else if (std::holds_alternative<OpenTarget::RecycleBin>(request.target.value) && recycle_page) {
        recycle_page->early_pending = 1;
        recycle_page->early_stamp = stamp;
    }
    return true;
}

std::optional<EarlyPane> Workspace::find_early_pane(gui::App const& app, std::string_view path) const
{
    std::string const wanted = core::location_lookup_key(path);
    std::optional<EarlyPane> kept;
    for (size_t t = 0; t < tabs.size(); ++t) {
        for (size_t p = 0; p < tabs[t].panes.size(); ++p) {
            Pane const& pane = tabs[t].panes[p];
            if (!pane.early_open || core::location_lookup_key(pane.early_open->path) != wanted)
                continue;
            // A page over the pane hides the folder; the mark stays for later.
            if (page_tab_title(pane.id()))
                continue;
            if (!same_request_place(request_location(pane.explorer.read(app)), path))
                continue;
            if (!kept || pane.early_open->stamp > kept->stamp)
                kept = EarlyPane { t, p, pane.early_open->stamp };
        }
    }
    return kept;
}

std::optional<uint64_t> Workspace::early_open_stamp_for(gui::App const& app, OpenTarget const& target) const
{
    if (auto const* folder = std::get_if<OpenTarget::Folder>(&target.value)) {
        if (auto const found = find_early_pane(app, folder->path))
            return found->stamp;
        return std::nullopt;
    }
    if (std::holds_alternative<OpenTarget::RecycleBin>(target.value) && recycle_page
        && find_pane(recycle_page->origin.host_pane))
        return recycle_page->early_stamp;
    return std::nullopt;
}

bool Workspace::apply_open_request(
    WorkspaceCx& cx, std::vector<std::string> select, OpenTarget const& target, std::optional<uint32_t> to_front_thread)
{
    if (auto const* folder = std::get_if<OpenTarget::Folder>(&target.value)) {
        auto const found = find_early_pane(cx, folder->path);
        if (!found)
            return false;
        tabs[found->tab].panes[found->pane].early_open.reset();
        // The tab chain stays: the request lands in a tab opened for it already.
        tabs[found->tab].active_pane = found->pane;
        active_tab = found->tab;
        focus_current_view(cx);
        cx.notify();
        if (!select.empty())
            select_in_pane(cx, active_explorer(), folder->path, select);
        bring_to_front(cx, to_front_thread);
        return true;
    }
    if (std::holds_alternative<OpenTarget::RecycleBin>(target.value)) {
        if (!recycle_page)
            return false;
        auto const found = find_pane(recycle_page->origin.host_pane);
        // Claimed once at most.
        if (!found || recycle_page->early_pending != 1)
            return false;
        recycle_page->early_pending = 0;
        if (found->first != active_tab) {
            insert_anchor = {};
            active_tab = found->first;
            focus_current_view(cx);
            cx.notify();
        }
        bring_to_front(cx, to_front_thread);
        return true;
    }
    return false;
}

void Workspace::select_in_pane(
    WorkspaceCx& cx, gui::Entity<Explorer> const& pane, std::string_view path, std::vector<std::string> const& select)
{
    pane.update(cx, [&](Explorer& x, ExplorerCx& ecx) { select_names_in(x, ecx, path, names_to_select(select)); });
}

void Workspace::bring_to_front(WorkspaceCx& cx, std::optional<uint32_t> to_front_thread)
{
    if (auto const* window = this->window(cx))
        bring_window_to_front(*window, to_front_thread.has_value(), to_front_thread.value_or(0));
}

bool Workspace::hotkey_in_window(WorkspaceCx& cx)
{
    bring_to_front(cx, std::nullopt);
    if (session_restore == SessionRestore::Wanted)
        session_restore = SessionRestore::Superseded;
    take_active_pane_page(*this, cx);
    active_explorer().update(cx, [](Explorer& x, ExplorerCx& ecx) {
        set_search_scope(x, ecx, SearchScope::Computer, std::nullopt);
        x.calls.note("focus_filter_input");
    });
    cx.notify();
    return true;
}

bool Workspace::api_open_in_window(
    WorkspaceCx& cx, std::string const& path, std::vector<std::string> select, bool new_tab)
{
    auto const elsewhere = [&] {
        if (!active_tab_record().pinned)
            return false;
        auto const& explorer = active_explorer().read(cx);
        if (explorer.folderless && !explorer.folderless->location)
            return true;
        return !same_request_place(request_location(explorer), path);
    };
    if (new_tab || elsewhere()) {
        Location location = Location::of(path);
        if (new_tab)
            insert_tab(cx, std::move(location), tabs.size(), true);
        else
            open_place_in_tab(cx, std::move(location), tabs.size(), true);
        if (!select.empty())
            select_in_pane(cx, active_explorer(), path, select);
    } else {
        take_active_pane_page(*this, cx);
        if (same_request_place(request_location(active_explorer().read(cx)), path)) {
            if (!select.empty())
                select_in_pane(cx, active_explorer(), path, select);
        } else {
            active_explorer().update(cx, [&](Explorer& x, ExplorerCx& ecx) {
                go_to_location(x, ecx, Location::of(path), names_to_select(select));
            });
        }
        focus_current_view(cx);
    }
    cx.notify();
    bring_to_front(cx, std::nullopt);
    return true;
}

bool Workspace::bring_to_front_in_window(WorkspaceCx& cx)
{
    bring_to_front(cx, std::nullopt);
    return true;
}

bool Workspace::reload_places_in_window(WorkspaceCx& cx)
{
    for (auto const& explorer : all_explorers())
        explorer.update(cx, [](Explorer& x, ExplorerCx&) { x.calls.note("restart_places"); });
    return true;
}

bool Workspace::reload_under_location(WorkspaceCx& cx, std::string_view location)
{
    for (auto const& tab : tabs) {
        for (auto const& pane : tab.panes) {
            if (page_tab_title(pane.id()))
                continue;
            pane.explorer.update(cx, [&](Explorer& x, ExplorerCx& ecx) {
                if (x.folder && !x.folderless && core::is_at_or_under(x.folder->text, location))
                    reload_if_showing(x, ecx, x.folder->text);
            });
        }
    }
    return true;
}

} // namespace vumo::app
