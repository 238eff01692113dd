#include "app/display_prefs.h"
#include "app/i18n/translate.h"
#include "app/settings/settings_store.h"
#include "app/workspace/workspace.h"
#include "gui/window/window.h"
#include "platform/panic.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

// Finding, activating, splitting and covering panes, and where the keyboard focus goes.

namespace vumo::app {

namespace {

template<class P> bool hosts(std::optional<PageRecord<P>> const& record, PaneId pane)
{
    return record && record->origin.host_pane == pane;
}

// Whether the pane's Explorer shows a folder of its own, not a page in its place.
bool shows_folder_itself(Explorer const& explorer)
{
    return explorer.folder && !explorer.folderless && explorer.special_page == SpecialPage::None;
}

} // namespace

Tab& Workspace::active_tab_record()
{
    VUMO_VERIFY(active_tab < tabs.size());
    return tabs[active_tab];
}

Tab const& Workspace::active_tab_record() const
{
    VUMO_VERIFY(active_tab < tabs.size());
    return tabs[active_tab];
}

Pane& Workspace::active_pane_record()
{
    auto& tab = active_tab_record();
    VUMO_VERIFY(tab.active_pane < tab.panes.size());
    return tab.panes[tab.active_pane];
}

Pane const& Workspace::active_pane_record() const
{
    auto const& tab = active_tab_record();
    VUMO_VERIFY(tab.active_pane < tab.panes.size());
    return tab.panes[tab.active_pane];
}

std::optional<std::pair<size_t, size_t>> Workspace::find_pane(PaneId pane) const
{
    for (size_t t = 0; t < tabs.size(); ++t)
        for (size_t p = 0; p < tabs[t].panes.size(); ++p)
            if (tabs[t].panes[p].id() == pane)
                return std::pair { t, p };
    return std::nullopt;
}

std::vector<gui::Entity<Explorer>> Workspace::all_explorers() const
{
    std::vector<gui::Entity<Explorer>> explorers;
    for (auto const& tab : tabs)
        for (auto const& pane : tab.panes)
            explorers.push_back(pane.explorer);
    return explorers;
}

void Workspace::activate_pane(WorkspaceCx& cx, size_t tab, size_t pane)
{
    if (tab >= tabs.size() || pane >= tabs[tab].panes.size())
        return;
    tabs[tab].active_pane = pane;
    if (active_tab != tab)
        insert_anchor = {};
    active_tab = tab;
    focus_current_view(cx);
    cx.notify();
}

std::optional<gui::FocusHandle> Workspace::workspace_focus_target(gui::App const& app) const
{
    auto const pane = active_pane_id();
    for (auto const& home : home_pages)
        if (home.origin.host_pane == pane)
            return home.page.read(app).focus;
    if (hosts(settings_page, pane))
        return settings_page->page.read(app).focus;
    if (hosts(recycle_page, pane))
        return recycle_page->page.read(app).focus;
    if (hosts(whats_new_page, pane))
        return whats_new_page->page.read(app).focus;
    if (hosts(welcome_page, pane))
        return welcome_page->page.read(app).focus;
    return std::nullopt;
}

void Workspace::focus_current_view(WorkspaceCx& cx)
{
    note_active_pane(cx);
    auto target = workspace_focus_target(cx);
    if (!target)
        target = active_explorer().read(cx).focus;
    if (auto* window = this->window(cx))
        window->focus(*target);
}

FocusRegion Workspace::current_focus_region(gui::App& app) const
{
    auto* window = this->window(app);
    if (!window)
        return FocusRegion::CurrentView;
    auto const focused = window->keyboard().focused();
    if (!focused)
        return FocusRegion::CurrentView;
    if (*focused == sidebar.read(app).focus.id())
        return FocusRegion::Sidebar;
    // The pages have no search box and the pane no search fields, address input or filter box of
    // their own yet: everything else is the current view.
    if (*focused == active_explorer().read(app).focus.id())
        return FocusRegion::FileList;
    return FocusRegion::CurrentView;
}

FocusRegionRules Workspace::focus_region_rules(gui::App& app) const
{
    auto const& settings = settings_store(app).read(app).settings;
    auto const& explorer = active_explorer().read(app);
    auto const page = page_over(active_pane_id());
    return { .sidebar_full = !settings.sidebar_collapsed,
        .page_covers_pane = workspace_focus_target(app).has_value(),
        .page_has_search_box = false,
        .pane_shows_home = page == PageKind::Home || explorer.special_page == SpecialPage::Home,
        // The pane only names its place so far: no address bar, filter box or search fields.
        .pane_has_search = false,
        .pane_has_address_bar = false,
        .pane_has_filter_box = false };
}

void Workspace::move_focus_region(WorkspaceCx& cx, FocusRegion region)
{
    auto* window = this->window(cx);
    auto explorer = active_explorer();
    switch (region) {
    case FocusRegion::CurrentView:
        focus_current_view(cx);
        return;
    case FocusRegion::Sidebar:
        if (window)
            window->focus(sidebar.read(cx).focus);
        return;
    case FocusRegion::FileList:
        if (window)
            window->focus(explorer.read(cx).focus);
        return;
    // The pane's own address bar, filter box and search fields take these once it has them.
    case FocusRegion::AddressBar:
        explorer.update(cx, [](Explorer& pane, ExplorerCx&) { pane.calls.note("edit_address"); });
        return;
    case FocusRegion::Filter:
        explorer.update(cx, [](Explorer& pane, ExplorerCx&) { pane.calls.note("focus_filter"); });
        return;
    case FocusRegion::SearchFields:
        explorer.update(cx, [](Explorer& pane, ExplorerCx&) { pane.calls.note("focus_search_fields"); });
        return;
    }
}

void Workspace::cycle_focus_region(WorkspaceCx& cx, bool forward)
{
    move_focus_region(cx, next_focus_region(current_focus_region(cx), forward, focus_region_rules(cx)));
}

std::optional<PageKind> Workspace::page_over(PaneId pane) const
{
    for (auto const& home : home_pages)
        if (home.origin.host_pane == pane)
            return PageKind::Home;
    if (hosts(settings_page, pane))
        return PageKind::Settings;
    if (hosts(recycle_page, pane))
        return PageKind::RecycleBin;
    if (hosts(whats_new_page, pane))
        return PageKind::WhatsNew;
    if (hosts(welcome_page, pane))
        return PageKind::Welcome;
    return std::nullopt;
}

std::string page_title(PageKind kind)
{
    switch (kind) {
    case PageKind::Home:
        return translate_or_key("home.title");
    case PageKind::Settings:
        return translate_or_key("settings.title");
    case PageKind::RecycleBin:
        return translate_or_key("recycle.title");
    case PageKind::WhatsNew:
        return translate_or_key("whats_new.title");
    case PageKind::Welcome:
        return translate_or_key("onboarding.welcome");
    }
    return {};
}

std::optional<std::pair<std::string, PageKind>> Workspace::page_tab_title(PaneId pane) const
{
    return page_over(pane).transform([](PageKind kind) { return std::pair { page_title(kind), kind }; });
}

std::optional<std::pair<size_t, size_t>> Workspace::find_tab_showing_place(
    gui::App const& app, std::string_view path) const
{
    for (size_t t = 0; t < tabs.size(); ++t) {
        for (size_t p = 0; p < tabs[t].panes.size(); ++p) {
            auto const& pane = tabs[t].panes[p];
            if (page_tab_title(pane.id()))
                continue;
            auto const& explorer = pane.explorer.read(app);
            if (shows_folder_itself(explorer) && same_place(explorer.folder->text, path))
                return std::pair { t, p };
        }
    }
    return std::nullopt;
}

void Workspace::open_place(WorkspaceCx& cx, Place place, std::vector<std::string> names)
{
    if (std::holds_alternative<Place::Home>(place.value)) {
        show_home_page(cx, true, true);
        return;
    }
    if (std::holds_alternative<Place::RecycleBin>(place.value)) {
        show_recycle_bin_page(cx, true);
        return;
    }
    auto const& folder = std::get<std::string>(place.value);
    if (auto const found = find_tab_showing_place(cx, folder))
        activate_pane(cx, found->first, found->second);
    else
        insert_tab(cx, Location::of(folder), tabs.size(), true);
    if (!names.empty())
        active_explorer().update(
            cx, [&](Explorer& explorer, ExplorerCx& ecx) { select_names_here(explorer, ecx, std::move(names)); });
}

bool Workspace::show_folder_selecting(WorkspaceCx& cx, std::string const& folder, std::vector<std::string> names)
{
    // An explicit request before the settings are loaded wins over the start-up choice.
    if (session_restore == SessionRestore::Wanted)
        session_restore = SessionRestore::Superseded;
    bool const to_front = active_explorer().update(cx, [&](Explorer& explorer, ExplorerCx& ecx) {
        return show_and_select(explorer, ecx, folder, std::move(names));
    });
    if (to_front)
        calls.note("bring_window_to_front");
    return to_front;
}

void Workspace::show_home_page(WorkspaceCx& cx, bool new_tab, bool fresh_history)
{
    if (!home_pages.empty()) {
        auto const active = active_pane_id();
        auto const over_active = std::ranges::find_if(
            home_pages, [&](PageRecord<HomePage> const& home) { return home.origin.host_pane == active; });
        auto const& home = over_active != home_pages.end() ? *over_active : home_pages.front();
        if (auto const found = find_pane(home.origin.host_pane)) {
            activate_tab(cx, found->first);
            return;
        }
    }
    open_home(cx, new_tab, fresh_history);
}

void Workspace::show_recycle_bin_page(WorkspaceCx& cx, bool new_tab)
{
    if (recycle_page) {
        if (auto const found = find_pane(recycle_page->origin.host_pane)) {
            activate_tab(cx, found->first);
            return;
        }
    }
    if (new_tab)
        open_new_tab(cx);
    else
        close_active_page(cx);
    open_recycle_bin_page(cx, new_tab);
    bool const stepped = active_explorer().update(cx, [&](Explorer& explorer, ExplorerCx& ecx) {
        return take_special_page_step(explorer, ecx, SpecialPage::RecycleBin, new_tab);
    });
    if (stepped)
        record_history_step(cx, active_pane_id());
}

void Workspace::close_active_page(WorkspaceCx& cx)
{
    auto const pane = active_pane_id();
    if (hosts(settings_page, pane))
        settings_page.reset();
    if (hosts(recycle_page, pane))
        recycle_page.reset();
    std::erase_if(home_pages, [&](PageRecord<HomePage> const& home) { return home.origin.host_pane == pane; });
    if (hosts(whats_new_page, pane))
        whats_new_page.reset();
    if (hosts(welcome_page, pane))
        welcome_page.reset();
    cx.notify();
}

void Workspace::open_home_page(WorkspaceCx& cx, bool new_tab)
{
    // Copies: making the page may move the entities that reads refer into.
    auto services = active_explorer().read(cx).window_services;
    auto net_places = settings_store(cx).read(cx).settings.net_places;
    auto page = cx.app().make<HomePage>([&](gui::Context<HomePage>&) {
        return HomePage { .services = std::move(services), .net_places = std::move(net_places) };
    });
    home_pages.push_back({ pane_origin(cx, new_tab), std::move(page), {} });
}

void Workspace::open_recycle_bin_page(WorkspaceCx& cx, bool new_tab)
{
    auto page = cx.app().make<RecycleBin>(
        [&](gui::Context<RecycleBin>&) { return RecycleBin { .host = active_explorer().downgrade() }; });
    if (auto* window = this->window(cx))
        window->focus(page.read(cx).focus);
    auto events = cx.subscribe<RecycleBinEvent>(
        page, [](Workspace& ws, gui::Entity<RecycleBin> const&, RecycleBinEvent const& event, WorkspaceCx& cx) {
            ws.on_recycle_bin_event(cx, event);
        });
    recycle_page.reset();
    recycle_page = PageRecord<RecycleBin> { pane_origin(cx, new_tab), std::move(page), std::move(events) };
    cx.notify();
}

void Workspace::open_settings_page(WorkspaceCx& cx, bool new_tab)
{
    if (new_tab)
        open_new_tab(cx);
    else
        close_active_page(cx);
    auto page = cx.app().make<SettingsPanel>([](gui::Context<SettingsPanel>&) { return SettingsPanel {}; });
    settings_page = PageRecord<SettingsPanel> { pane_origin(cx, new_tab), std::move(page), {} };
    focus_current_view(cx);
    cx.notify();
}

void Workspace::open_in_second_pane(WorkspaceCx& cx, size_t tab, Location location)
{
    if (tab >= tabs.size() || tabs[tab].panes.size() != 1)
        return;
    auto pane = new_pane(cx, std::move(location), cx.app().clock().now());
    pane_reveal.pane = pane.id();
    if (motion_enabled()) {
        ++pane_reveal.count;
        pane_reveal.started = cx.app().clock().now();
    }
    tabs[tab].panes.push_back(std::move(pane));
    tabs[tab].active_pane = 1;
    tabs[tab].ratio = 0.5f;
    if (active_tab != tab)
        insert_anchor = {};
    active_tab = tab;
    focus_current_view(cx);
    cx.notify();
}

Location Workspace::second_pane_location(gui::App const& app, gui::Entity<Explorer> const& explorer) const
{
    auto const& left = explorer.read(app);
    if (left.folder && !left.folderless)
        return *left.folder;
    return home_folder_location();
}

void Workspace::close_other_pane(WorkspaceCx& cx, size_t tab, size_t keep)
{
    if (tab >= tabs.size() || tabs[tab].panes.size() != 2 || keep > 1)
        return;
    close_pane(cx, tab, 1 - keep);
}

void Workspace::toggle_sync_browsing(WorkspaceCx& cx, size_t tab)
{
    if (tab >= tabs.size() || tabs[tab].panes.size() < 2 || tabs[tab].pinned)
        return;
    tabs[tab].synced = !tabs[tab].synced;
    for (auto& pane : tabs[tab].panes) {
        auto const& explorer = pane.explorer.read(cx);
        pane.seen_folder = explorer.folder && !explorer.folderless ? std::optional(explorer.folder->text) : std::nullopt;
    }
    cx.notify();
}

void Workspace::toggle_compare_folders(WorkspaceCx& cx, size_t tab)
{
    if (tab >= tabs.size() || tabs[tab].panes.size() != 2)
        return;
    bool const was_on = tabs[tab].compare.on;
    switch_comparison_off(cx, tab);
    tabs[tab].compare.on = !was_on;
    cx.notify();
}

void Workspace::select_compare_differences(WorkspaceCx& cx, size_t tab)
{
    if (tab >= tabs.size() || !tabs[tab].compare.on)
        return;
    for (auto& pane : tabs[tab].panes)
        pane.explorer.update(cx, [](Explorer& x, ExplorerCx& ecx) { select_differences(x, ecx); });
}

void Workspace::switch_comparison_off(WorkspaceCx& cx, size_t tab)
{
    if (tab >= tabs.size())
        return;
    tabs[tab].compare = {};
    for (auto& pane : tabs[tab].panes)
        pane.explorer.update(cx, [](Explorer& explorer, ExplorerCx& ecx) { drop_comparison_marks(explorer, ecx); });
}

std::optional<std::string> broken_workspace_invariant(Workspace const& workspace)
{
    auto const& tabs = workspace.tabs;
    if (tabs.empty())
        return "the window has no tab";
    if (workspace.active_tab >= tabs.size())
        return fmt::format("active tab {} of {}", workspace.active_tab, tabs.size());
    bool pinned_run = true;
    for (size_t t = 0; t < tabs.size(); ++t) {
        auto const& tab = tabs[t];
        if (tab.panes.empty() || tab.panes.size() > 2)
            return fmt::format("tab {} has {} panes", t, tab.panes.size());
        if (tab.active_pane >= tab.panes.size())
            return fmt::format("tab {}: active pane {} of {}", t, tab.active_pane, tab.panes.size());
        if (tab.synced && tab.panes.size() != 2)
            return fmt::format("tab {} is synced with one pane", t);
        if (tab.pinned && !pinned_run)
            return fmt::format("pinned tab {} after an unpinned one", t);
        if (!tab.pinned)
            pinned_run = false;
    }
    auto const names_a_pane = [&](PaneId pane) { return workspace.find_pane(pane).has_value(); };
    auto const page_on_gone_pane = [&](auto const& record) { return record && !names_a_pane(record->origin.host_pane); };
    if (page_on_gone_pane(workspace.settings_page) || page_on_gone_pane(workspace.recycle_page)
        || page_on_gone_pane(workspace.whats_new_page) || page_on_gone_pane(workspace.welcome_page))
        return "a page covers a pane that is gone";
    for (auto const& home : workspace.home_pages)
        if (!names_a_pane(home.origin.host_pane))
            return "a Home page covers a pane that is gone";
    if (workspace.history.size() > timeline_limit)
        return fmt::format("the timeline holds {} entries", workspace.history.size());
    if (workspace.history_cursor > workspace.history.size())
        return fmt::format("timeline cursor {} of {}", workspace.history_cursor, workspace.history.size());
    return std::nullopt;
}

} // namespace vumo::app
