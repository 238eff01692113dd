#include "app/settings/settings_store.h"
#include "app/workspace/window_metrics.h"
#include "app/workspace/workspace.h"

#include <algorithm>

// The window's part of the saved session, kept up to date from its render: every frame compares
// the workspace with the record it last stored, field by field and without allocating; only a
// difference builds a new record, and only a new record that differs from the stored one is
// handed on to be saved after the frame.

namespace vumo::app {

namespace {

// The place a pane stands for in the session: its view's place, else its page's, else its
// folder; none leaves the pane out.
std::optional<std::string_view> session_place(Explorer const& pane)
{
    if (pane.folderless)
        return pane.folderless->location ? std::optional<std::string_view>(pane.folderless->location->text)
                                         : std::nullopt;
    if (pane.folder)
        return std::string_view(pane.folder->text);
    return std::nullopt;
}

bool shows_home(Workspace const& workspace, Tab const& tab)
{
    return std::ranges::any_of(tab.panes, [&](Pane const& pane) {
        return std::ranges::any_of(
            workspace.home_pages, [&](auto const& home) { return home.origin.host_pane == pane.id(); });
    });
}

std::optional<SessionTabPage> shown_page(Workspace const& workspace, Tab const& tab)
{
    for (auto const& pane : tab.panes) {
        if (workspace.settings_page && workspace.settings_page->origin.host_pane == pane.id())
            return SessionTabPage::Settings;
        if (workspace.recycle_page && workspace.recycle_page->origin.host_pane == pane.id())
            return SessionTabPage::Recycle;
    }
    return std::nullopt;
}

bool tab_matches(Workspace const& workspace, gui::App const& app, Tab const& tab, SessionTab const& record)
{
    size_t placed = 0;
    for (auto const& pane : tab.panes) {
        auto const place = session_place(pane.explorer.read(app));
        if (!place)
            continue;
        if (placed >= record.panes.size() || !same_place(*place, record.panes[placed]))
            return false;
        ++placed;
    }
    if (placed != record.panes.size())
        return false;
    uint64_t const active = std::min<uint64_t>(tab.active_pane, placed - 1);
    return record.active_pane == active && record.ratio == usable_ratio(tab.ratio) && record.pinned == tab.pinned
        && record.synced == (tab.panes.size() >= 2 && tab.synced) && record.home == shows_home(workspace, tab)
        && record.page == shown_page(workspace, tab) && record.name == (tab.pinned ? tab.name : std::nullopt);
}

bool has_place(gui::App const& app, Tab const& tab)
{
    return std::ranges::any_of(
        tab.panes, [&](Pane const& pane) { return session_place(pane.explorer.read(app)).has_value(); });
}

} // namespace

Session Workspace::build_window_record(gui::App const& app) const
{
    Session session;
    for (size_t t = 0; t < tabs.size(); ++t) {
        Tab const& tab = tabs[t];
        SessionTab record;
        for (auto const& pane : tab.panes)
            if (auto const place = session_place(pane.explorer.read(app)))
                record.panes.emplace_back(*place);
        if (record.panes.empty())
            continue;
        record.active_pane = std::min<uint64_t>(tab.active_pane, record.panes.size() - 1);
        // A ratio that is not a number is kept as the even split it is drawn as.
        record.ratio = usable_ratio(tab.ratio);
        record.pinned = tab.pinned;
        record.name = tab.pinned ? tab.name : std::nullopt;
        record.synced = tab.panes.size() >= 2 && tab.synced;
        record.home = shows_home(*this, tab);
        record.page = shown_page(*this, tab);
        session.tabs.push_back(std::move(record));
    }
    session.active = tabs.empty() ? 0 : std::min<uint64_t>(active_tab, tabs.size() - 1);
    if (shown_workspace) {
        SessionWorkspace link;
        link.name = shown_workspace->name;
        for (size_t t = 0; t < tabs.size(); ++t)
            if (std::ranges::find(shown_workspace->tab_ids, tabs[t].id) != shown_workspace->tab_ids.end())
                link.tabs.push_back(t);
        session.workspace = std::move(link);
    }
    return session;
}

bool Workspace::session_record_matches(gui::App const& app, Session const& record) const
{
    size_t r = 0;
    for (auto const& tab : tabs) {
        if (!has_place(app, tab))
            continue;
        if (r >= record.tabs.size() || !tab_matches(*this, app, tab, record.tabs[r]))
            return false;
        ++r;
    }
    if (r != record.tabs.size())
        return false;
    if (record.active != (tabs.empty() ? 0 : std::min<uint64_t>(active_tab, tabs.size() - 1)))
        return false;
    if (!shown_workspace || !record.workspace)
        return !shown_workspace && !record.workspace;
    if (record.workspace->name != shown_workspace->name)
        return false;
    size_t m = 0;
    for (size_t t = 0; t < tabs.size(); ++t) {
        if (std::ranges::find(shown_workspace->tab_ids, tabs[t].id) == shown_workspace->tab_ids.end())
            continue;
        if (m >= record.workspace->tabs.size() || record.workspace->tabs[m] != t)
            return false;
        ++m;
    }
    return m == record.workspace->tabs.size();
}

void Workspace::keep_session_record(WorkspaceCx& cx)
{
    if (session_restore != SessionRestore::None || !settings_store(cx).read(cx).loaded)
        return;
    if (session_record && session_record_matches(cx, *session_record))
        return;
    Session fresh = build_window_record(cx);
    if (session_record && *session_record == fresh)
        return;
    session_record = fresh;
    cx.defer([weak = cx.weak_entity(), record = std::move(fresh)](gui::App& app) mutable {
        (void)weak.update(app, [&](Workspace& ws, WorkspaceCx& cx) { ws.save_window_record(cx, std::move(record)); });
    });
}

} // namespace vumo::app
