#include "app/i18n/translate.h"
#include "app/settings/settings_store.h"
#include "app/workspace/workspace.h"

#include <algorithm>
#include <utility>

// The window's timeline: the steps the user took in any pane of any tab and the moves of the
// active pane from one tab to another, walked by Back and Forward when `nav_scope` spans tabs.

namespace vumo::app {

namespace {

HistoryDirection direction_of(bool back) { return back ? HistoryDirection::Back : HistoryDirection::Forward; }

// The pane an entry leads to when it is undone (back) or redone.
PaneId destination(HistoryEntry const& entry, bool back)
{
    if (auto const* step = std::get_if<HistoryEntry::Step>(&entry.value))
        return step->pane;
    auto const& change = std::get<HistoryEntry::Switch>(entry.value);
    return back ? change.from : change.to;
}

} // namespace

std::vector<core::HistoryLocation> own_history(Explorer const& explorer, bool back, size_t limit)
{
    std::vector<core::HistoryLocation> nearest;
    if (explorer.pinned)
        return nearest;
    auto const& list = back ? explorer.history.back : explorer.history.forward;
    for (auto entry = list.rbegin(); entry != list.rend() && nearest.size() < limit; ++entry)
        nearest.push_back(*entry);
    return nearest;
}

std::string history_label(core::HistoryLocation const& place)
{
    if (place.is_folder())
        return location_label(place.path());
    return place.special_kind() == home_history_kind ? translate_or_key("home.title")
                                                     : translate_or_key("recycle.title");
}

bool Workspace::history_spans_tabs(gui::App& app) const
{
    return settings_store(app).read(app).settings.nav_scope == NavScope::AcrossTabs;
}

void Workspace::record_history_step(WorkspaceCx& cx, PaneId pane)
{
    record_history_entry(cx, HistoryEntry { HistoryEntry::Step { pane } });
}

void Workspace::record_history_entry(WorkspaceCx& cx, HistoryEntry entry)
{
    // A new step forgets the steps ahead.
    history.erase(history.begin() + static_cast<ptrdiff_t>(history_cursor), history.end());
    if (history.size() >= timeline_limit)
        history.erase(history.begin());
    history.push_back(std::move(entry));
    history_cursor = history.size();
    refresh_history_buttons(cx);
}

void Workspace::note_active_pane(WorkspaceCx& cx)
{
    PaneId const now = active_pane_id();
    auto const last = std::exchange(last_active_pane, now);
    if (!last || *last == now || history_replaying)
        return;
    auto const found = find_pane(*last);
    // A closed pane leaves no trace; a move between the two panes of one tab is no switch.
    if (!found || found->first == active_tab)
        return;
    record_history_entry(cx, HistoryEntry { HistoryEntry::Switch { *last, now } });
}

bool Workspace::entry_usable(gui::App const& app, HistoryEntry const& entry, bool back) const
{
    auto const found = find_pane(destination(entry, back));
    if (!found)
        return false;
    if (std::holds_alternative<HistoryEntry::Switch>(entry.value))
        return true;
    auto const& explorer = tabs[found->first].panes[found->second].explorer.read(app);
    return !explorer.pinned && !(back ? explorer.history.back : explorer.history.forward).empty();
}

std::optional<HistoryEntry> Workspace::timeline_next(gui::App const& app, bool back) const
{
    if (back) {
        for (size_t i = history_cursor; i-- > 0;)
            if (entry_usable(app, history[i], true))
                return history[i];
    } else {
        for (size_t i = history_cursor; i < history.size(); ++i)
            if (entry_usable(app, history[i], false))
                return history[i];
    }
    return std::nullopt;
}

void Workspace::refresh_history_buttons(WorkspaceCx& cx)
{
    std::optional<HistoryButtons> buttons;
    if (history_spans_tabs(cx))
        buttons = HistoryButtons { timeline_next(cx, true).has_value(), timeline_next(cx, false).has_value() };
    for (auto& explorer : all_explorers())
        explorer.update(cx, [&](Explorer& x, ExplorerCx& ecx) { set_history_override(x, ecx, buttons); });
}

void Workspace::step_workspace_history(WorkspaceCx& cx, bool back)
{
    for (;;) {
        HistoryEntry entry;
        if (back) {
            if (history_cursor == 0)
                break;
            entry = history[--history_cursor];
        } else {
            if (history_cursor == history.size())
                break;
            entry = history[history_cursor++];
        }
        // The cursor has moved past the entry even when it cannot be used: it is skipped for good.
        auto const found = find_pane(destination(entry, back));
        if (!found)
            continue;
        auto const [tab, pane] = *found;
        auto const explorer = tabs[tab].panes[pane].explorer;
        bool const is_step = std::holds_alternative<HistoryEntry::Step>(entry.value);
        if (is_step) {
            auto const& x = explorer.read(cx);
            if (x.pinned || (back ? x.history.back : x.history.forward).empty())
                continue;
        }
        history_replaying = true;
        activate_pane(cx, tab, pane);
        history_replaying = false;
        if (is_step)
            explorer.update(cx, [&](Explorer& x, ExplorerCx& ecx) {
                step_own_history(x, ecx, direction_of(back), 1, StepOrigin::Timeline);
            });
        refresh_history_buttons(cx);
        return;
    }
    refresh_history_buttons(cx);
}

void Workspace::step_if_expected(WorkspaceCx& cx, bool back, PaneId pane)
{
    auto const next = timeline_next(cx, back);
    if (next && destination(*next, back) == pane)
        step_workspace_history(cx, back);
}

void Workspace::step_back_or_forward(WorkspaceCx& cx, bool back)
{
    if (history_spans_tabs(cx)) {
        step_workspace_history(cx, back);
        return;
    }
    active_explorer().update(cx, [&](Explorer& pane, ExplorerCx& pane_cx) {
        (void)step_own_history(
            pane, pane_cx, back ? HistoryDirection::Back : HistoryDirection::Forward, 1, StepOrigin::Pane);
    });
}

void Workspace::swipe_navigate(WorkspaceCx& cx, gui::ScrollDelta const& delta)
{
    if (!settings_store(cx).read(cx).settings.swipe_nav)
        return;
    // The pane's list does not scroll sideways until the explorer pane draws one: the wheel never
    // stays with it.
    switch (swipe_step(swipe, delta, cx.app().clock().now(), false)) {
    case SwipeStep::None:
        return;
    case SwipeStep::Back:
        step_back_or_forward(cx, true);
        return;
    case SwipeStep::Forward:
        step_back_or_forward(cx, false);
        return;
    }
}

std::optional<MenuRow> Workspace::history_target(gui::App& app, PaneId pane, bool back) const
{
    if (!history_spans_tabs(app))
        return std::nullopt;
    auto const next = timeline_next(app, back);
    if (!next)
        return std::nullopt;
    PaneId const target = destination(*next, back);
    auto const found = find_pane(target);
    if (!found)
        return std::nullopt;
    auto const& explorer = tabs[found->first].panes[found->second].explorer.read(app);
    std::optional<std::string> label;
    if (std::holds_alternative<HistoryEntry::Switch>(next->value)) {
        if (auto const place = history_place(explorer))
            label = history_label(*place);
    } else if (target != pane) {
        auto const nearest = own_history(explorer, back, 15);
        if (!nearest.empty())
            label = history_label(nearest.front());
    }
    if (!label)
        return std::nullopt;
    return MenuRow { std::move(*label), { WorkspaceCommand::StepWorkspaceHistory { target, back } } };
}

std::string Workspace::nav_button_tooltip(gui::App& app, bool back) const
{
    auto const nearest = own_history(active_explorer().read(app), back, 1);
    std::optional<std::string> name;
    if (!nearest.empty()) {
        if (auto const row = history_target(app, active_pane_id(), back))
            name = row->label;
        else
            name = history_label(nearest.front());
    }
    if (!name)
        return back ? translate_or_key("nav.back") : translate_or_key("nav.forward");
    return back ? translate_or_key("nav.back_to", { { "folder", *name } })
                : translate_or_key("nav.forward_to", { { "folder", *name } });
}

} // namespace vumo::app
