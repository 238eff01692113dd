// The workspace of a window on the headless platform: what a new window starts with and the
// reactions it installs, finding, activating, splitting and covering panes, where places open and
// where pages in tabs of their own return to, and the window's timeline.

#include "app/tests/workspace_fixture.h"

#include "gui/element/div.h"
#include "gui/test/test_window.h"
#include "platform/testing/temp_dir.h"
#include "ui/theme/theme.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vumo::app::test {
namespace {

using namespace std::chrono_literals;
using E = ExplorerEvent;

size_t count_calls(CallRecord const& record, std::string const& prefix)
{
    return static_cast<size_t>(std::ranges::count_if(
        record.calls, [&](std::string const& call) { return call.starts_with(prefix); }));
}

// ---- A new window

TEST_F(WorkspaceTest, ANewWindowHasOneTabWithOnePaneAndTheNextTabId)
{
    EXPECT_EQ(tabs_text(), (Texts { "[C:\\one]" }));
    EXPECT_EQ(ws().tabs[0].active_pane, 0u);
    EXPECT_FALSE(ws().tabs[0].pinned);
    EXPECT_EQ(ws().tabs[0].ratio, 0.5f);
    uint64_t const first = ws().tabs[0].id;
    auto second = open_workspace_window(app, { "C:\\two", app.clock().now() });
    ASSERT_TRUE(second);
    EXPECT_EQ(second->workspace.upgrade()->read(app).tabs[0].id, first + 1);
    // The timeline starts empty with the first pane noted.
    EXPECT_TRUE(ws().history.empty());
    EXPECT_EQ(ws().last_active_pane, pane_id(0, 0));
    EXPECT_EQ(window().keyboard().focused(), pane(0, 0).focus.id());
    expect_invariants("opening");
}

TEST(WorkspaceColdStart, OnlyTheWindowOfTheStartItselfAndOnlyOnce)
{
    gui::Instant const start { std::chrono::hours(2) };
    std::atomic<bool> taken = false;
    EXPECT_FALSE(take_cold_start(std::nullopt, start, taken));
    EXPECT_FALSE(take_cold_start(start, start + 1ms, taken));
    EXPECT_TRUE(take_cold_start(start, start, taken));
    EXPECT_FALSE(take_cold_start(start, start, taken)) << "a second window of the same start";
}

TEST(WorkspaceWidth, BeforeTheFirstFrameTheWindowIsTakenAs1200ScaledPixelsWide)
{
    for (uint32_t const scale : { 100u, 150u }) {
        SCOPED_TRACE(scale);
        gui::test::TestApp app;
        ui::theme_state().set_ui_scale(scale);
        gui::test::TestWindow window(app, [](gui::Window&, gui::App&) { return gui::into_any_element(gui::div()); });
        auto workspace = Workspace::create({ .first_location = Location::local("C:\\") }, window.window(), app);
        EXPECT_EQ(workspace.read(app).window_width, 12.0f * static_cast<float>(scale));
        ui::theme_state().set_ui_scale(100);
    }
}

TEST_F(WorkspaceTest, TheStartUpChoiceIsAppliedOnceTheSettingsAreLoadedUnlessARequestCameFirst)
{
    auto restored = [&](WorkspaceWindow const& opened) {
        return count_calls(opened.workspace.upgrade()->read(app).calls, "restore_windows");
    };
    // A window without a folder wants the start-up choice; one with a folder never gets it.
    auto wanting = *open_workspace_window(app, { std::nullopt, app.clock().now() });
    auto named = *open_workspace_window(app, { "C:\\named", app.clock().now() });
    auto superseded = *open_workspace_window(app, { std::nullopt, app.clock().now() });
    (void)superseded.workspace.update(
        app, [](Workspace& w, WorkspaceCx& cx) { (void)w.show_folder_selecting(cx, "C:\\x", {}); });
    app.run_until_parked();
    EXPECT_EQ(restored(wanting), 0u) << "the settings are not loaded yet";

    mark_settings_loaded();
    app.run_until_parked();
    EXPECT_EQ(restored(wanting), 1u);
    EXPECT_EQ(restored(named), 0u);
    EXPECT_EQ(restored(superseded), 0u);
    EXPECT_EQ(superseded.workspace.upgrade()->read(app).session_restore, SessionRestore::None);
    change_settings([](Settings& s) { s.single_click = true; });
    EXPECT_EQ(restored(wanting), 1u) << "once only";

    // With the settings loaded already, the choice follows the window's creation at once.
    auto late = *open_workspace_window(app, { std::nullopt, app.clock().now() });
    app.run_until_parked();
    EXPECT_EQ(restored(late), 1u);
}

TEST_F(WorkspaceTest, AWindowMovedFiveTimesSavesItsSessionOnce)
{
    for (int i = 0; i < 5; ++i) {
        window().report_bounds_changed();
        app.advance_clock(100ms);
    }
    EXPECT_EQ(count_calls(ws().calls, "save session"), 0u);
    app.advance_clock(1s);
    EXPECT_EQ(count_calls(ws().calls, "save session"), 1u);
}

TEST_F(WorkspaceTest, TheFocusGoesBackToThePaneWhenThePageThatHeldItGoes)
{
    act([](Workspace& w, WorkspaceCx& cx) { w.show_home_page(cx, false, false); });
    auto const page_focus = ws().home_pages.at(0).page.read(app).focus;
    EXPECT_EQ(window().keyboard().focused(), page_focus.id());
    // The page goes without the workspace moving the focus: the frame without it hands the focus
    // to the pane around it.
    act([](Workspace& w, WorkspaceCx& cx) {
        w.home_pages.clear();
        w.last_focus_target.reset();
        cx.notify();
    });
    EXPECT_EQ(window().keyboard().focused(), pane(0, 0).focus.id());
}

// ---- Tabs and panes

TEST_F(WorkspaceTest, APlaceShownInTheRightPaneOfABackgroundTabActivatesThatPane)
{
    act([](Workspace& w, WorkspaceCx& cx) {
        w.insert_tab(cx, Location::local("C:\\two"), 1, true);
        w.open_in_second_pane(cx, 1, Location::local("C:\\target"));
        w.activate_pane(cx, 1, 0);
        w.activate_tab(cx, 0);
        w.open_place(cx, { std::string("c:\\TARGET") }, { "a.txt" });
    });
    EXPECT_EQ(tabs_text(), (Texts { "C:\\one", "[C:\\two | C:\\target*]" }));
    EXPECT_EQ(pane(1, 1).selection, (Texts { "a.txt" }));
    // Not shown anywhere: a new tab at the end.
    act([](Workspace& w, WorkspaceCx& cx) { w.open_place(cx, { std::string("C:\\new") }, {}); });
    EXPECT_EQ(tabs_text().back(), "[C:\\new]");
}

TEST_F(WorkspaceTest, APaneUnderAPageShowsNoPlaceAndHomeSwitchesToItsTab)
{
    act([](Workspace& w, WorkspaceCx& cx) {
        w.insert_tab(cx, Location::local("C:\\two"), 1, true);
        w.open_in_second_pane(cx, 1, Location::local("C:\\three"));
        w.activate_pane(cx, 1, 0);
        w.show_home_page(cx, false, false);
        w.activate_pane(cx, 1, 1);
        w.activate_tab(cx, 0);
    });
    // The Home page covers the left pane, whose Explorer still has its folder.
    EXPECT_EQ(pane(1, 0).folder->text, "C:\\two");
    EXPECT_FALSE(ws().find_tab_showing_place(app, "C:\\two"));
    EXPECT_TRUE(ws().find_tab_showing_place(app, "C:\\three"));
    act([](Workspace& w, WorkspaceCx& cx) { w.show_home_page(cx, false, false); });
    EXPECT_EQ(ws().active_tab, 1u);
    EXPECT_EQ(ws().tabs[1].active_pane, 1u) << "the tab's own active pane stays";
    EXPECT_EQ(ws().home_pages.size(), 1u);
}

TEST_F(WorkspaceTest, SplittingKeepsToOneOrTwoPanesAndStartsWhereTheLeftPaneIs)
{
    // Out of range, or a tab that has two panes already: nothing.
    act([](Workspace& w, WorkspaceCx& cx) { w.open_in_second_pane(cx, 7, Location::local("C:\\x")); });
    act([](Workspace& w, WorkspaceCx& cx) { w.open_in_second_pane(cx, 0, Location::local("C:\\x")); });
    act([](Workspace& w, WorkspaceCx& cx) { w.open_in_second_pane(cx, 0, Location::local("C:\\y")); });
    EXPECT_EQ(tabs_text(), (Texts { "[C:\\one | C:\\x*]" }));
    EXPECT_EQ(ws().pane_reveal.pane, pane_id(0, 1));
    act([](Workspace& w, WorkspaceCx& cx) { w.close_other_pane(cx, 0, 1); });
    EXPECT_EQ(tabs_text(), (Texts { "[C:\\x]" }));

    // A left pane without a folder: the user's folder, else drive C.
    explorer(0, 0).update(app, [](Explorer& x, ExplorerCx&) { x.folderless = FolderlessView {}; });
    {
        vumo::test::EnvVarGuard profile("USERPROFILE", "C:\\Users\\Ann");
        EXPECT_EQ(ws().second_pane_location(app, explorer(0, 0)), Location::local("C:\\Users\\Ann"));
    }
    vumo::test::EnvVarGuard unset("USERPROFILE", std::nullopt);
    emit(0, 0, { E::ToggleSplit {} });
    EXPECT_EQ(pane(0, 1).folder->text, "C:\\");
}

TEST_F(WorkspaceTest, SyncBrowsingIsForUnpinnedTabsOfTwoPanesAndNotesWhereEachPaneIs)
{
    act([](Workspace& w, WorkspaceCx& cx) { w.toggle_sync_browsing(cx, 0); });
    EXPECT_FALSE(ws().tabs[0].synced) << "one pane";
    act([](Workspace& w, WorkspaceCx& cx) {
        w.open_in_second_pane(cx, 0, Location::local("D:\\data"));
        w.tabs[0].panes[0].seen_folder.reset();
        w.tabs[0].pinned = true;
        w.toggle_sync_browsing(cx, 0);
    });
    EXPECT_FALSE(ws().tabs[0].synced) << "pinned";
    act([](Workspace& w, WorkspaceCx& cx) {
        w.tabs[0].pinned = false;
        w.toggle_sync_browsing(cx, 0);
    });
    EXPECT_TRUE(ws().tabs[0].synced);
    EXPECT_EQ(ws().tabs[0].panes[0].seen_folder, "C:\\one");

    // A step down in the active pane is repeated in the other; a step up by the levels climbed.
    navigate(0, 1, "D:\\data\\photos\\2024");
    navigate(0, 1, "D:\\data");
    EXPECT_EQ(count_calls(ws().calls, "start_sync_browse from C:\\one: down photos\\2024"), 1u);
    EXPECT_EQ(count_calls(ws().calls, "start_sync_browse from C:\\one: up 2"), 1u);
    navigate(0, 1, "E:\\elsewhere");
    EXPECT_EQ(count_calls(ws().calls, "start_sync_browse"), 2u) << "neither path continues the other";
}

TEST_F(WorkspaceTest, ANavigationSwitchesComparisonOffUnlessItStaysInTheSameFolder)
{
    act([](Workspace& w, WorkspaceCx& cx) { w.open_in_second_pane(cx, 0, Location::local("C:\\two")); });
    emit(0, 0, { E::ToggleCompare {} });
    ASSERT_TRUE(ws().tabs[0].compare.on);
    emit(0, 1, { E::Navigated { false, core::HistoryAction::untracked(), Location::local("c:\\TWO") } });
    EXPECT_TRUE(ws().tabs[0].compare.on) << "the same place";
    navigate(0, 1, "C:\\two\\sub");
    EXPECT_FALSE(ws().tabs[0].compare.on);
}

TEST_F(WorkspaceTest, ClosingTheLastTabClosesTheWindowOrShowsHome)
{
    change_settings([](Settings& s) { s.last_tab = LastTabAction::Home; });
    act([](Workspace& w, WorkspaceCx& cx) { w.close_tab(cx, 0); });
    EXPECT_EQ(tabs_text(), (Texts { "[Home]" }));
    EXPECT_EQ(ws().home_pages.size(), 1u);
    EXPECT_EQ(ws().closed_tabs.size(), 1u);
    change_settings([](Settings& s) { s.last_tab = LastTabAction::CloseWindow; });
    act([](Workspace& w, WorkspaceCx& cx) { w.close_tab(cx, 0); });
    EXPECT_EQ(app.platform().find_window(opened->id), nullptr);
    EXPECT_TRUE(opened->workspace.is_released()) << "the workspace goes with its window";
}

TEST_F(WorkspaceTest, ClosedTabsComeBackAndAtMostTwentyAreKept)
{
    act([](Workspace& w, WorkspaceCx& cx) {
        for (int i = 0; i < 25; ++i)
            w.insert_tab(cx, Location::local(fmt::format("C:\\t{}", i)), w.tabs.size(), true);
        while (w.tabs.size() > 1)
            w.close_tab(cx, w.tabs.size() - 1);
    });
    EXPECT_EQ(ws().closed_tabs.size(), closed_tabs_limit);
    EXPECT_EQ(ws().closed_tabs.back().locations.front().text, "C:\\t0");
    act([](Workspace& w, WorkspaceCx& cx) { w.reopen_closed_tab(cx); });
    EXPECT_EQ(tabs_text(), (Texts { "C:\\one", "[C:\\t0]" }));
    // A tab that shows the place already is activated instead.
    act([](Workspace& w, WorkspaceCx& cx) {
        w.remember_closed({ ClosedTab::Kind::Tab, { Location::local("C:\\ONE") } });
        w.reopen_closed_tab(cx);
    });
    EXPECT_EQ(tabs_text(), (Texts { "[C:\\one]", "C:\\t0" }));
}

// ---- Places in tabs

TEST_F(WorkspaceTest, ANewTabStartsWhereTheActivePaneIsOrInTheUsersFolder)
{
    EXPECT_EQ(ws().new_tab_location(app), Location::local("C:\\one"));
    explorer(0, 0).update(app, [](Explorer& x, ExplorerCx&) { x.folderless = FolderlessView {}; });
    {
        vumo::test::EnvVarGuard profile("USERPROFILE", "C:\\Users\\Ann");
        EXPECT_EQ(ws().new_tab_location(app), Location::local("C:\\Users\\Ann"));
    }
    vumo::test::EnvVarGuard unset("USERPROFILE", std::nullopt);
    EXPECT_EQ(ws().new_tab_location(app), Location::local("C:\\"));
    EXPECT_FALSE(ws().active_folder_for_shelf(app));
}

TEST_F(WorkspaceTest, APageInATabOfItsOwnReturnsToTheTabItCameFromWhenItCloses)
{
    auto open_settings_from = [&](size_t tab) {
        act([&](Workspace& w, WorkspaceCx& cx) {
            w.activate_tab(cx, tab);
            w.open_settings_page(cx, true);
        });
        return ws().settings_page->origin;
    };
    act([](Workspace& w, WorkspaceCx& cx) {
        w.insert_tab(cx, Location::local("C:\\two"), 1, true);
        w.insert_tab(cx, Location::local("C:\\three"), 2, true);
    });
    auto origin = open_settings_from(1);
    EXPECT_TRUE(origin.in_own_tab);
    EXPECT_EQ(origin.origin_pane, pane_id(1, 0));
    EXPECT_EQ(ws().active_tab, 3u);
    act([&](Workspace& w, WorkspaceCx& cx) { w.close_page_tab(cx, origin); });
    EXPECT_EQ(tabs_text(), (Texts { "C:\\one", "[C:\\two]", "C:\\three" }));

    // The tab it came from closed meanwhile: only the page's tab closes.
    origin = open_settings_from(1);
    act([&](Workspace& w, WorkspaceCx& cx) {
        w.close_tab(cx, 1);
        w.close_page_tab(cx, origin);
    });
    EXPECT_EQ(tabs_text().size(), 2u);
    EXPECT_FALSE(ws().settings_page);

    // The last tab stays.
    act([&](Workspace& w, WorkspaceCx& cx) { w.close_tab(cx, 1); });
    origin = open_settings_from(0);
    act([&](Workspace& w, WorkspaceCx& cx) {
        w.close_tab(cx, 0);
        w.close_page_tab(cx, origin);
    });
    EXPECT_EQ(ws().tabs.size(), 1u);
    expect_invariants("closing page tabs");
}

TEST_F(WorkspaceTest, ARevealFromAHomeTabGoesToTheTabThatShowsTheFolder)
{
    act([](Workspace& w, WorkspaceCx& cx) {
        w.insert_tab(cx, Location::local("C:\\docs"), 1, true);
        w.activate_tab(cx, 0);
        w.open_home(cx, true, true);
    });
    EXPECT_EQ(tabs_text(), (Texts { "C:\\one", "C:\\docs", "[Home]" }));
    act([](Workspace& w, WorkspaceCx& cx) { w.go_to_place_tab(cx, { PlaceRequest::Reveal { "C:\\docs\\a.txt" } }); });
    EXPECT_EQ(tabs_text(), (Texts { "C:\\one", "[C:\\docs]" }));
    EXPECT_EQ(pane(1, 0).selection, (Texts { "a.txt" }));

    // A drive root has no folder around it: the pane only leaves its Home page.
    act([](Workspace& w, WorkspaceCx& cx) { w.open_home(cx, false, false); });
    EXPECT_EQ(ws().home_pages.size(), 1u);
    act([](Workspace& w, WorkspaceCx& cx) { w.go_to_place_tab(cx, { PlaceRequest::Reveal { "D:\\" } }); });
    EXPECT_TRUE(ws().home_pages.empty());
    EXPECT_EQ(tabs_text(), (Texts { "C:\\one", "[C:\\docs]" }));
}

TEST(PlaceNames, ADriveRootIsLookedUpByItsLetterAndColon)
{
    std::map<std::string, std::string> const names { { "c:", "System" }, { "c:\\users", "People" } };
    EXPECT_EQ(place_name_entry(names, "C:\\"), "System");
    EXPECT_EQ(place_name_entry(names, "C:\\Users\\"), "People");
    EXPECT_FALSE(place_name_entry(names, "D:\\"));
    std::vector<Location> const made { Location::local("C:\\"), Location::local("C:\\a\\B.txt"),
        Location::local("C:\\b.txt") };
    EXPECT_EQ(first_location_named(made, { "b.txt", "x" }), Location::local("C:\\b.txt"));
    EXPECT_FALSE(first_location_named(made, { "C:" }));
}

// ---- The window's timeline

TEST_F(WorkspaceTest, MovesBetweenThePanesOfOneTabAreNoSwitch)
{
    act([](Workspace& w, WorkspaceCx& cx) { w.open_in_second_pane(cx, 0, Location::local("C:\\two")); });
    emit(0, 0, { E::Activated {} });
    emit(0, 1, { E::Activated {} });
    EXPECT_TRUE(ws().history.empty());
}

TEST_F(WorkspaceTest, ANewStepForgetsTheStepsAheadAndEmptyHistoriesAreNotUsable)
{
    navigate(0, 0, "C:\\a");
    navigate(0, 0, "C:\\b");
    navigate(0, 0, "C:\\c");
    act([](Workspace& w, WorkspaceCx& cx) {
        w.step_workspace_history(cx, true);
        w.step_workspace_history(cx, true);
    });
    EXPECT_EQ(ws().history_cursor, 1u);
    navigate(0, 0, "C:\\d");
    EXPECT_EQ(ws().history.size(), 2u);
    EXPECT_EQ(ws().history_cursor, 2u);

    // A pane that has no place behind it offers no step back.
    act([](Workspace& w, WorkspaceCx& cx) {
        w.insert_tab(cx, Location::local("C:\\fresh"), 1, true);
        w.history = { HistoryEntry { HistoryEntry::Step { w.active_pane_id() } } };
        w.history_cursor = 1;
        w.refresh_history_buttons(cx);
    });
    EXPECT_FALSE(ws().timeline_next(app, true));
    EXPECT_EQ(pane(1, 0).history_override, (HistoryButtons { false, false }));
}

TEST_F(WorkspaceTest, TheBackButtonNamesWhereItLeads)
{
    EXPECT_EQ(ws().nav_button_tooltip(app, true), "Back (Alt+\xE2\x86\x90)");
    navigate(0, 0, "C:\\Users\\Ann\\Documents");
    navigate(0, 0, "C:\\Users\\Ann\\Music");
    EXPECT_EQ(ws().nav_button_tooltip(app, true), "Back to Documents (Alt+\xE2\x86\x90)");
    act([](Workspace& w, WorkspaceCx& cx) { w.open_home(cx, false, false); });
    navigate(0, 0, "C:\\x");
    EXPECT_EQ(ws().nav_button_tooltip(app, true), "Back to Home (Alt+\xE2\x86\x90)");

    // Across tabs, the button names the tab it returns to.
    PaneId const first = pane_id(0, 0);
    act([](Workspace& w, WorkspaceCx& cx) { w.insert_tab(cx, Location::local("C:\\Projects"), 1, true); });
    navigate(1, 0, "C:\\Projects\\vumo");
    act([](Workspace& w, WorkspaceCx& cx) { w.activate_tab(cx, 0); });
    auto const row = ws().history_target(app, first, true);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->label, "vumo");
    EXPECT_EQ(ws().nav_button_tooltip(app, true), "Back to vumo (Alt+\xE2\x86\x90)");
    // A history row that went stale does nothing.
    size_t const cursor = ws().history_cursor;
    act([&](Workspace& w, WorkspaceCx& cx) { w.step_if_expected(cx, true, first); });
    EXPECT_EQ(ws().history_cursor, cursor);
    PaneId const projects = pane_id(1, 0);
    act([&](Workspace& w, WorkspaceCx& cx) { w.step_if_expected(cx, true, projects); });
    EXPECT_EQ(ws().active_tab, 1u);
}

} // namespace
} // namespace vumo::app::test
