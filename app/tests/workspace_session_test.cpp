// A scripted session of a window on stand-in panes: places opened with one tab per folder on and
// off and from a pinned tab, background tabs, splitting, closing and switching, Back and Forward
// over the window's timeline in both scopes, and every event a pane can send, one of them after
// its pane closed. After each step the workspace keeps its invariants.

#include "app/tests/workspace_fixture.h"

#include <gtest/gtest.h>

#include <set>

namespace vumo::app::test {
namespace {

using E = ExplorerEvent;

bool noted(CallRecord const& record, std::string const& prefix)
{
    return std::ranges::any_of(record.calls, [&](std::string const& call) { return call.starts_with(prefix); });
}

class WorkspaceSession : public WorkspaceTest {
protected:
    void open_in_tab(std::string folder, bool activate)
    {
        act([&](Workspace& w, WorkspaceCx& cx) {
            w.open_place_in_tab(cx, Location::local(std::move(folder)), w.tabs.size(), activate);
        });
    }
    void go(PlaceRequest request)
    {
        act([&](Workspace& w, WorkspaceCx& cx) { w.go_to_place_tab(cx, std::move(request)); });
    }
    void activate_tab(size_t index)
    {
        act([&](Workspace& w, WorkspaceCx& cx) { w.activate_tab(cx, index); });
    }
    void step(bool back)
    {
        act([&](Workspace& w, WorkspaceCx& cx) { w.step_workspace_history(cx, back); });
    }
    size_t active_tab() const { return ws().active_tab; }
    size_t active_pane() const { return ws().tabs[ws().active_tab].active_pane; }
    Explorer const& active() const { return ws().active_explorer().read(app); }
    PaneId active_id() const { return ws().active_pane_id(); }
};

TEST_F(WorkspaceSession, KeepsItsInvariantsThroughAScriptedSession)
{
    EXPECT_EQ(tabs_text(), (Texts { "[C:\\one]" }));
    expect_invariants("opening");

    // One tab per folder: a place shown already is shown where it is, in either spelling.
    open_in_tab("C:\\two", true);
    open_in_tab("c:\\ONE", true);
    EXPECT_EQ(tabs_text(), (Texts { "[C:\\one]", "C:\\two" }));
    // In the background it only marks the tab that shows it, counting each new request.
    open_in_tab("C:\\two", false);
    ASSERT_TRUE(ws().tab_mark);
    EXPECT_EQ(ws().tab_mark->tab_id, ws().tabs[1].id);
    EXPECT_EQ(ws().tab_mark->count, 0u);
    open_in_tab("C:\\two", false);
    EXPECT_EQ(ws().tab_mark->count, 1u);
    EXPECT_EQ(active_tab(), 0u);
    expect_invariants("places with one tab per folder");

    change_settings([](Settings& s) { s.one_tab_per_folder = false; });
    open_in_tab("C:\\one", true);
    EXPECT_EQ(tabs_text(), (Texts { "C:\\one", "C:\\two", "[C:\\one]" }));
    change_settings([](Settings& s) { s.one_tab_per_folder = true; });
    expect_invariants("places with one tab per folder off");

    // A pinned tab keeps its folder: another place opens in a tab right after it.
    act([&](Workspace& w, WorkspaceCx& cx) {
        w.tabs[0].pinned = true;
        w.tabs[0].panes[0].explorer.update(cx, [](Explorer& x, ExplorerCx& xcx) { set_pinned_tab(x, xcx, true); });
        w.activate_tab(cx, 0);
    });
    go({ PlaceRequest::Folder { Location::local("C:\\three") } });
    EXPECT_EQ(tabs_text(), (Texts { "^C:\\one", "[C:\\three]", "C:\\two", "C:\\one" }));
    // The place the pinned tab shows itself stays there.
    activate_tab(0);
    go({ PlaceRequest::Folder { Location::local("C:\\one") } });
    EXPECT_EQ(tabs_text(), (Texts { "[^C:\\one]", "C:\\three", "C:\\two", "C:\\one" }));
    expect_invariants("places from a pinned tab");

    // Two background tabs from one tab follow it in the order asked; from another active tab the
    // next one goes right after that tab.
    activate_tab(1);
    go({ PlaceRequest::FolderInNewTab { Location::local("C:\\a"), false } });
    go({ PlaceRequest::FolderInNewTab { Location::local("C:\\b"), false } });
    EXPECT_EQ(tabs_text(), (Texts { "^C:\\one", "[C:\\three]", "C:\\a", "C:\\b", "C:\\two", "C:\\one" }));
    activate_tab(4);
    go({ PlaceRequest::FolderInNewTab { Location::local("C:\\c"), false } });
    EXPECT_EQ(tabs_text(), (Texts { "^C:\\one", "C:\\three", "C:\\a", "C:\\b", "[C:\\two]", "C:\\c", "C:\\one" }));
    expect_invariants("background tabs");

    // Split, step in the right pane, move between the panes, close one, switch tabs.
    emit(4, 0, { E::ToggleSplit {} });
    EXPECT_EQ(tabs_text()[4], "[C:\\two | C:\\two*]");
    navigate(4, 1, "C:\\two\\sub");
    emit(4, 1, { E::FocusOtherPane {} });
    EXPECT_EQ(tabs_text()[4], "[C:\\two* | C:\\two\\sub]");
    emit(4, 0, { E::ToggleSplit {} });
    EXPECT_EQ(tabs_text()[4], "[C:\\two]");
    ASSERT_FALSE(ws().closed_tabs.empty());
    EXPECT_EQ(ws().closed_tabs.back().kind, ClosedTab::Kind::Pane);
    EXPECT_EQ(ws().closed_tabs.back().locations.front().text, "C:\\two\\sub");
    activate_tab(1);
    EXPECT_FALSE(ws().insert_anchor.valid);
    expect_invariants("split, close and switch");

    // Back and Forward over the window's timeline: steps in two tabs and the switch between them.
    PaneId const three = pane_id(1, 0);
    PaneId const two = pane_id(4, 0);
    navigate(1, 0, "C:\\three\\x");
    activate_tab(4);
    navigate(4, 0, "C:\\two\\y");
    EXPECT_TRUE(active().history_override && active().history_override->back);
    step(true);
    EXPECT_EQ(current_location(pane(4, 0))->text, "C:\\two");
    EXPECT_EQ(active_id(), two);
    step(true);
    EXPECT_EQ(active_id(), three) << "Back after a switch of tabs returns to the tab before";
    EXPECT_EQ(current_location(pane(1, 0))->text, "C:\\three\\x");
    step(true);
    EXPECT_EQ(current_location(pane(1, 0))->text, "C:\\three");
    step(false);
    step(false);
    EXPECT_EQ(active_id(), two);
    step(false);
    EXPECT_EQ(current_location(pane(4, 0))->text, "C:\\two\\y");
    expect_invariants("Back and Forward across tabs");

    // Within each tab: the switch is still recorded, and the panes decide their buttons again.
    change_settings([](Settings& s) { s.nav_scope = NavScope::WithinTab; });
    for (auto const& explorer : ws().all_explorers())
        EXPECT_FALSE(explorer.read(app).history_override);
    activate_tab(1);
    EXPECT_EQ(ws().history.back(), (HistoryEntry { HistoryEntry::Switch { two, three } }));
    // The pane's own Back, mirrored on the timeline: its step moves ahead of the cursor.
    size_t const cursor = ws().history_cursor;
    explorer(1, 0).update(app, [](Explorer& x, ExplorerCx& cx) {
        step_own_history(x, cx, HistoryDirection::Back, 1, StepOrigin::Pane);
    });
    app.run_until_parked();
    EXPECT_EQ(current_location(pane(1, 0))->text, "C:\\three");
    EXPECT_EQ(ws().history_cursor, cursor - 1);
    EXPECT_EQ(ws().history[ws().history_cursor], (HistoryEntry { HistoryEntry::Step { three } }));
    change_settings([](Settings& s) { s.nav_scope = NavScope::AcrossTabs; });
    EXPECT_TRUE(active().history_override);
    expect_invariants("Back and Forward within a tab");

    // The 513th entry drops the oldest.
    act([&](Workspace& w, WorkspaceCx& cx) {
        w.history.clear();
        w.history_cursor = 0;
        for (size_t i = 0; i < timeline_limit; ++i)
            w.record_history_step(cx, i == 1 ? two : three);
    });
    EXPECT_EQ(ws().history.size(), timeline_limit);
    act([&](Workspace& w, WorkspaceCx& cx) { w.record_history_step(cx, two); });
    EXPECT_EQ(ws().history.size(), timeline_limit);
    EXPECT_EQ(ws().history_cursor, timeline_limit);
    EXPECT_EQ(ws().history.front(), (HistoryEntry { HistoryEntry::Step { two } }));
    expect_invariants("the 513th entry");

    // A closed pane is skipped: Back passes over its step and applies the one before it.
    activate_tab(4);
    emit(4, 0, { E::ToggleSplit {} });
    PaneId const right = pane_id(4, 1);
    navigate(4, 1, "C:\\two\\r");
    act([](Workspace& w, WorkspaceCx& cx) { w.close_pane(cx, 4, 1); });
    navigate(1, 0, "C:\\three\\z");
    act([&](Workspace& w, WorkspaceCx& cx) {
        w.history = { HistoryEntry { HistoryEntry::Step { three } }, HistoryEntry { HistoryEntry::Step { right } } };
        w.history_cursor = 2;
        w.refresh_history_buttons(cx);
    });
    step(true);
    EXPECT_EQ(ws().history_cursor, 0u);
    EXPECT_EQ(active_id(), three);
    EXPECT_EQ(current_location(pane(1, 0))->text, "C:\\three");
    expect_invariants("a closed pane skipped");
}

TEST_F(WorkspaceSession, ActsOnEveryEventAPaneSends)
{
    std::set<size_t> sent;
    auto send = [&](size_t tab, size_t pane_index, ExplorerEvent event) {
        sent.insert(event.value.index());
        emit(tab, pane_index, std::move(event));
        expect_invariants(fmt::format("event {}", event.value.index()));
    };

    send(0, 0, { E::OpenInNewTab { Location::local("C:\\e0"), true } });
    EXPECT_EQ(tabs_text(), (Texts { "C:\\one", "[C:\\e0]" }));
    send(1, 0, { E::OpenInOtherPane { Location::local("C:\\e1") } });
    EXPECT_EQ(tabs_text()[1], "[C:\\e0 | C:\\e1*]");
    send(1, 1, { E::OpenInNewTabSelecting { Location::local("C:\\e2"), { "n" } } });
    EXPECT_EQ(tabs_text(), (Texts { "C:\\one", "C:\\e0 | C:\\e1*", "[C:\\e2]" }));
    EXPECT_EQ(pane(2, 0).selection, (Texts { "n" }));
    send(2, 0, { E::OpenTabsFor { { Location::local("C:\\e2"), Location::local("C:\\e3a"), Location::local("C:\\e3b") } } });
    EXPECT_EQ(tabs_text(), (Texts { "C:\\one", "C:\\e0 | C:\\e1*", "[C:\\e2]", "C:\\e3a", "C:\\e3b" }));
    // After the tabs already opened from the active tab.
    send(2, 0, { E::OpenInNewTabAt { "C:\\e4", true, false } });
    EXPECT_EQ(tabs_text(), (Texts { "C:\\one", "C:\\e0 | C:\\e1*", "C:\\e2", "C:\\e3a", "C:\\e3b", "[C:\\e4]" }));
    size_t const t = 5;
    ASSERT_TRUE(pane(t, 0).pending_item);
    EXPECT_TRUE(pane(t, 0).pending_item->first_flag);

    send(t, 0, { E::ToggleSplit {} });
    EXPECT_EQ(tabs_text()[t], "[C:\\e4 | C:\\e4*]");
    send(t, 0, { E::Activated {} });
    EXPECT_EQ(tabs_text()[t], "[C:\\e4* | C:\\e4]");
    send(t, 0, { E::FocusOtherPane {} });
    EXPECT_EQ(tabs_text()[t], "[C:\\e4 | C:\\e4*]");
    send(t, 1, { E::MoveFocus { 2 } });
    EXPECT_TRUE(noted(pane(t, 1).calls, "edit_address"));
    size_t const pane_calls = pane(t, 1).calls.calls.size();
    send(t, 1, { E::MoveFocus { 6 } });
    EXPECT_EQ(pane(t, 1).calls.calls.size(), pane_calls) << "a region out of range moves nothing";
    send(t, 0, { E::SyncSelection { "C:\\e4", { "x", "y" } } });
    EXPECT_EQ(pane(t, 1).selection, (Texts { "x", "y" }));
    EXPECT_TRUE(pane(t, 0).selection.empty());
    send(0, 0, { E::BringToFront {} });
    EXPECT_EQ(ws().active_tab, 0u);
    activate_tab(t);
    send(t, 1, { E::NeedsConnection { Location::of("sftp://host/dir") } });
    EXPECT_TRUE(noted(ws().calls, "open_net_dialog sftp://host/dir"));
    send(t, 1, { E::AskArchivePassword { "C:\\e4\\a.zip", { true, false, true } } });
    EXPECT_TRUE(noted(ws().calls, "open_archive_password_prompt C:\\e4\\a.zip"));

    size_t const timeline = ws().history.size();
    send(t, 1,
        { E::Navigated { true, core::HistoryAction::navigate(core::HistoryLocation::folder("C:\\e13")),
            Location::local("C:\\e13") } });
    EXPECT_EQ(ws().history.size(), timeline + 1);
    EXPECT_EQ(ws().tabs[t].panes[1].seen_folder, "C:\\e13");

    send(t, 1, { E::ShowPage { core::HistoryAction::untracked(), true } });
    ASSERT_TRUE(ws().recycle_page);
    EXPECT_EQ(ws().recycle_page->origin.host_pane, pane_id(t, 1));
    send(t, 1, { E::LeftPage { core::HistoryAction::untracked() } });
    EXPECT_FALSE(ws().recycle_page);
    send(t, 1, { E::ShowHome {} });
    ASSERT_EQ(ws().home_pages.size(), 1u);
    EXPECT_EQ(pane(t, 1).special_page, SpecialPage::Home);
    send(t, 1, { E::RevealOnHome { "C:\\e17" } });
    EXPECT_EQ(ws().home_pages.front().page.read(app).focused_place, "C:\\e17");
    send(t, 1, { E::OpenPath { "C:\\e18" } });
    EXPECT_TRUE(ws().home_pages.empty());
    EXPECT_EQ(tabs_text()[t], "[C:\\e4 | C:\\e18*]");
    send(t, 0, { E::ReloadFolder { "C:/e18/" } });
    EXPECT_TRUE(noted(pane(t, 1).calls, "reload C:\\e18"));
    EXPECT_FALSE(noted(pane(t, 0).calls, "reload"));

    send(t, 1, { E::SidebarTreeListing { "C:\\e18", { "a" }, {} } });
    send(t, 1, { E::SidebarUpdate { "C:\\e18" } });
    send(t, 1, { E::FollowInTree { "C:\\e18" } });
    auto const& sidebar_calls = ws().sidebar.read(app).calls;
    EXPECT_TRUE(noted(sidebar_calls, "tree listing C:\\e18"));
    EXPECT_TRUE(noted(sidebar_calls, "path update C:\\e18"));
    EXPECT_TRUE(noted(sidebar_calls, "follow in tree C:\\e18"));
    send(t, 1, { E::WindowMenu { { 10, 20 } } });
    ASSERT_TRUE(ws().menu);
    EXPECT_EQ(ws().menu->point, (gui::Point { 10, 20 }));
    EXPECT_EQ(ws().menu->rows.size(), 5u) << "the window menu";
    send(t, 1, { E::OpenSettings { "C:\\backup.json" } });
    ASSERT_TRUE(ws().settings_page);
    EXPECT_EQ(ws().settings_page->origin.host_pane, pane_id(t, 1));
    EXPECT_TRUE(noted(ws().settings_page->page.read(app).calls, "import C:\\backup.json"));

    send(t, 0, { E::ToggleSync {} });
    EXPECT_TRUE(ws().tabs[t].synced);
    send(t, 0, { E::ToggleCompare {} });
    EXPECT_TRUE(ws().tabs[t].compare.on);
    send(t, 0, { E::SelectDifferences {} });
    EXPECT_TRUE(noted(pane(t, 0).calls, "select_differences"));
    EXPECT_TRUE(noted(pane(t, 1).calls, "select_differences"));
    send(t, 0, { E::ToggleCompare {} });
    EXPECT_FALSE(ws().tabs[t].compare.on);
    EXPECT_EQ(std::ranges::count(pane(t, 1).calls.calls, "drop_comparison_marks"), 2);

    send(t, 0, { E::RenamePlace { "C:\\e4" } });
    send(t, 0, { E::PlaceMenu { "C:\\e4", { 1, 2 } } });
    send(t, 0, { E::LayoutMenu { "back", { 1, 2 }, true, 1 } });
    send(t, 0, { E::HistoryMenu { { 1, 2 }, HistoryDirection::Forward } });
    EXPECT_TRUE(noted(ws().calls, "begin_place_rename C:\\e4"));
    EXPECT_TRUE(noted(ws().calls, "open_place_menu_at C:\\e4"));
    EXPECT_TRUE(noted(ws().calls, "open_layout_menu_at back"));
    EXPECT_TRUE(noted(ws().calls, "open_history_menu_at forward"));
    EXPECT_EQ(sent.size(), std::variant_size_v<ExplorerEvent::Value>);

    // An event that arrives after its pane closed changes nothing.
    auto const closed = explorer(t, 1);
    act([](Workspace& w, WorkspaceCx& cx) { w.close_pane(cx, t, 1); });
    auto const before = tabs_text();
    emit(closed, { E::OpenInNewTab { Location::local("C:\\late"), true } });
    EXPECT_EQ(tabs_text(), before);
    expect_invariants("an event of a closed pane");
}

} // namespace
} // namespace vumo::app::test
