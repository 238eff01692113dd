// The window's frame around its workspace: the lengths it lays its regions out by, the title it
// gives the window, and the panes of a two-pane tab with the gutter between them, dragged, reset
// and merged, on the headless platform.

#include "app/actions/app_actions.h"
#include "app/actions/explorer_actions.h"
#include "app/display_prefs.h"
#include "app/tests/workspace_fixture.h"
#include "app/workspace/focus_regions.h"
#include "app/workspace/window_metrics.h"
#include "gui/window/window_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace vumo::app {
namespace {

using namespace std::chrono_literals;
using test::RecordingHost;
using test::Texts;
using test::WorkspaceTest;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST(WindowMetrics, TheSidebarColumnAndTheBandAboveTheDropZones)
{
    struct {
        SidebarColumnState state;
        uint32_t scale;
        float width;
    } const cases[] = {
        { { .hidden = true }, 100, 4 },
        { { .hidden = true, .collapsed = true, .density = ListDensity::Comfortable }, 150, 12 },
        { { .hidden = true, .density = ListDensity::Compact }, 100, 2 },
        { { .collapsed = true, .width_setting = 300 }, 100, 52 },
        { { .width_setting = 0 }, 100, 248 },
        { { .width_setting = 0 }, 150, 372 },
        { { .width_setting = 100 }, 100, 180 },
        { { .width_setting = 500 }, 100, 420 },
        { { .width_setting = 300 }, 125, 375 },
        { { .width_setting = nan }, 100, 248 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(::testing::Message() << "hidden " << c.state.hidden << " collapsed " << c.state.collapsed
                                          << " width " << c.state.width_setting << " at " << c.scale << " %");
        EXPECT_FLOAT_EQ(sidebar_column_width(c.state, c.scale), c.width);
    }
    EXPECT_FLOAT_EQ(top_band_height(TabLayout::Vertical, TabStripPlace::OwnRow, 100), 48);
    EXPECT_FLOAT_EQ(top_band_height(TabLayout::Horizontal, TabStripPlace::TitleBar, 100), 48);
    EXPECT_FLOAT_EQ(top_band_height(TabLayout::Horizontal, TabStripPlace::OwnRow, 100), 96);
    EXPECT_FLOAT_EQ(top_band_height(TabLayout::Horizontal, TabStripPlace::OwnRow, 150), 144);
}

TEST(WindowMetrics, TheGutterLeavesEachPane420PixelsWhileBothFit)
{
    struct {
        char const* what;
        float x;
        float window;
        float preview;
        uint32_t scale;
        float ratio;
    } const cases[] = {
        { "the middle", 248 + 676, 1600, 0, 100, 0.5f },
        { "far left", 0, 1600, 0, 100, 420.0f / 1352 },
        { "far right", 5000, 1600, 0, 100, 1 - 420.0f / 1352 },
        { "free in between", 248 + 500, 1600, 0, 100, 500.0f / 1352 },
        { "840 to share", 300, 1088, 0, 100, 0.5f },
        { "less than 840", 1000, 900, 0, 100, 0.5f },
        { "scaled limit", 0, 1600, 0, 150, 630.0f / 1352 },
        { "beside the preview", 0, 1600, 304, 100, 420.0f / 1048 },
        { "no room at all", 100, 200, 0, 100, 0.5f },
        { "a pointer that is not a number", nan, 1600, 0, 100, 0.5f },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(split_ratio_at(c.x, c.window, 248, c.preview, c.scale), c.ratio, 1e-5);
    }
    // The preview column of 300 px with its gap of 4 leaves the first pane 524 px at the middle.
    EXPECT_FLOAT_EQ(first_pane_width(1600, 248, 300 + 4, 0.5f), 524);
    EXPECT_FLOAT_EQ(first_pane_width(1600, 248, 0, nan), 676);
    EXPECT_FLOAT_EQ(first_pane_width(1600, 248, 0, 7), 1352);
}

TEST(WindowMetrics, ANewSecondPaneSlidesInForAFifthOfASecondAtMost)
{
    EXPECT_FLOAT_EQ(*pane_appear_progress(0ms), 0);
    EXPECT_NEAR(*pane_appear_progress(90ms), 1 - std::pow(0.5f, 5.0f), 1e-5);
    EXPECT_FALSE(pane_appear_progress(180ms));
    EXPECT_FALSE(pane_appear_progress(1s));
}

class WindowFrame : public WorkspaceTest {
protected:
    void draw()
    {
        window().draw();
        app.run_until_parked();
    }

    gui::Bounds bounds_of(std::string_view name)
    {
        for (auto const& [id, record] : window().elements())
            if (record.id.name == name)
                return record.bounds;
        ADD_FAILURE() << "no element " << name;
        return {};
    }

    void split()
    {
        act([](Workspace& w, WorkspaceCx& cx) { w.open_in_second_pane(cx, 0, Location::local("C:\\two")); });
        // Past the slide-in.
        app.advance_clock(1s);
        draw();
    }
};

TEST_F(WindowFrame, TheTitleNamesThePlaceOrThePageAndIsGivenOnlyWhenItChanges)
{
    // The window's host hears each title given, in order.
    RecordingHost host;
    gui::WindowHost* const screen = window().host();
    window().set_host(&host);
    act([](Workspace& w, WorkspaceCx&) { w.shown_title.clear(); });
    window().refresh();
    draw();
    window().refresh();
    draw();
    EXPECT_EQ(host.titles, Texts { "one - Vumo" }) << "a quiet frame gives the title again";

    act([](Workspace& w, WorkspaceCx& cx) { w.open_settings_page(cx, false); });
    act([](Workspace& w, WorkspaceCx& cx) { w.close_active_page(cx); });
    // A pane that has no place at all names only the program.
    explorer(0, 0).update(app, [](Explorer& x, ExplorerCx& cx) {
        x.folderless = FolderlessView {};
        cx.notify();
    });
    draw();
    EXPECT_EQ(host.titles, (Texts { "one - Vumo", "Settings - Vumo", "one - Vumo", "Vumo" }));
    window().set_host(screen);
}

TEST_F(WindowFrame, TheGutterSharesTheWidthAndADoubleClickEvensItOut)
{
    split();
    ASSERT_EQ(ws().tabs[0].panes.size(), 2u);
    float const width = window().viewport_size().width;
    float const column = sidebar_column_width({}, 100);
    gui::Bounds const gutter = bounds_of("pane-gutter");
    gui::Point const grip = gutter.center();

    window().dispatch_input(gui::MouseMoveEvent { grip, {}, std::nullopt });
    window().dispatch_input(gui::MouseDownEvent { gui::MouseButton::Left, grip, {}, 1 });
    app.run_until_parked();
    EXPECT_TRUE(ws().gutter_dragging);
    draw();
    // Dragged far to the left: the left pane keeps 420 px.
    window().dispatch_input(gui::MouseMoveEvent { { 1, grip.y }, {}, gui::MouseButton::Left });
    app.run_until_parked();
    float const area = width - column;
    EXPECT_NEAR(ws().tabs[0].ratio, 420 / area, 1e-4);
    window().dispatch_input(gui::MouseUpEvent { gui::MouseButton::Left, { 1, grip.y }, {}, 1 });
    app.run_until_parked();
    EXPECT_FALSE(ws().gutter_dragging);
    draw();
    EXPECT_NEAR(bounds_of("pane-first").size.width, 420, 0.5);

    gui::Point const moved = bounds_of("pane-gutter").center();
    window().dispatch_input(gui::MouseDownEvent { gui::MouseButton::Left, moved, {}, 1 });
    window().dispatch_input(gui::MouseUpEvent { gui::MouseButton::Left, moved, {}, 1 });
    window().dispatch_input(gui::MouseDownEvent { gui::MouseButton::Left, moved, {}, 2 });
    window().dispatch_input(gui::MouseUpEvent { gui::MouseButton::Left, moved, {}, 2 });
    app.run_until_parked();
    EXPECT_FLOAT_EQ(ws().tabs[0].ratio, 0.5f);
    EXPECT_FALSE(ws().gutter_dragging);
}

TEST_F(WindowFrame, ANewSecondPaneFadesInWhileItSlides)
{
    act([](Workspace& w, WorkspaceCx& cx) { w.open_in_second_pane(cx, 0, Location::local("C:\\two")); });
    draw();
    gui::Bounds const early = bounds_of("pane-second");
    app.advance_clock(1s);
    draw();
    gui::Bounds const settled = bounds_of("pane-second");
    EXPECT_GT(early.origin.x, settled.origin.x) << "the pane starts to the right of its place";
    EXPECT_LE(early.origin.x - settled.origin.x, 12);
}

TEST_F(WindowFrame, ADraggedOneTabPaneBecomesTheSecondPaneOfTheActiveTab)
{
    act([](Workspace& w, WorkspaceCx& cx) {
        w.insert_tab(cx, Location::local("C:\\two"), 1, false);
        w.insert_tab(cx, Location::local("C:\\three"), 2, false);
    });
    ASSERT_EQ(tabs_text(), (Texts { "[C:\\one]", "C:\\two", "C:\\three" }));

    // The drag's own index wins over the payload's; the active tab takes the pane on its right.
    act([](Workspace& w, WorkspaceCx& cx) {
        w.dragging_tab = 2;
        w.merge_dragged_tab(cx, 0, 1);
    });
    EXPECT_EQ(tabs_text(), (Texts { "[C:\\one | C:\\three*]", "C:\\two" }));
    EXPECT_FALSE(ws().dragging_tab);
    EXPECT_FLOAT_EQ(ws().tabs[0].ratio, 0.5f);
    expect_invariants("a merge");

    // A tab before the target: the target moves down with it.
    act([](Workspace& w, WorkspaceCx& cx) { w.activate_tab(cx, 1); });
    act([](Workspace& w, WorkspaceCx& cx) { w.insert_tab(cx, Location::local("C:\\four"), 2, true); });
    act([](Workspace& w, WorkspaceCx& cx) { w.merge_dragged_tab(cx, 2, 1); });
    EXPECT_EQ(tabs_text(), (Texts { "C:\\one | C:\\three*", "[C:\\four | C:\\two*]" }));

    // Two panes on either side, the same tab, or an index out of range: nothing, and the drag's
    // index is gone all the same.
    for (auto [source, target] : { std::pair<size_t, size_t> { 0, 1 }, { 1, 1 }, { 7, 1 }, { 1, 7 } }) {
        act([&](Workspace& w, WorkspaceCx& cx) {
            w.dragging_tab = source;
            w.merge_dragged_tab(cx, target, 0);
        });
        EXPECT_EQ(tabs_text(), (Texts { "C:\\one | C:\\three*", "[C:\\four | C:\\two*]" }));
        EXPECT_FALSE(ws().dragging_tab);
    }
}

TEST_F(WindowFrame, TheTabsGoWhereTheSettingsPutThem)
{
    struct {
        TabLayout layout;
        TabStripPlace place;
        bool strip;
        bool head;
        bool list;
    } const cases[] = {
        { TabLayout::Vertical, TabStripPlace::TitleBar, false, true, true },
        { TabLayout::Horizontal, TabStripPlace::OwnRow, true, true, false },
        { TabLayout::Horizontal, TabStripPlace::TitleBar, true, false, false },
    };
    for (auto const& c : cases) {
        change_settings([&](Settings& s) {
            s.tab_layout = c.layout;
            s.tab_strip_place = c.place;
        });
        draw();
        auto const count = [&](std::string_view name) {
            return std::ranges::count_if(
                window().elements(), [&](auto const& entry) { return entry.second.id.name == name; });
        };
        SCOPED_TRACE(::testing::Message() << "layout " << int(c.layout) << " place " << int(c.place));
        EXPECT_EQ(count("tab-strip"), c.strip ? 1 : 0);
        EXPECT_EQ(count("pane-head"), c.head ? 1 : 0);
        EXPECT_EQ(count("tab-list"), c.list ? 1 : 0);
        EXPECT_EQ(count("tab"), 1);
    }
}

TEST_F(WindowFrame, QuietFramesChangeNothingAndTheSplitGivesOneRecordAndOneSave)
{
    auto const saves = [&] {
        return std::ranges::count_if(
            ws().calls.calls, [](std::string const& c) { return c.starts_with("save window record"); });
    };
    split();
    draw();
    EXPECT_FALSE(ws().session_record) << "nothing is recorded before the settings are read";
    mark_settings_loaded();
    draw();
    draw();
    ASSERT_TRUE(ws().session_record);
    auto const stored = *ws().session_record;
    auto const before = saves();
    std::string const title = ws().shown_title;
    for (int i = 0; i < 5; ++i) {
        window().refresh();
        draw();
    }
    EXPECT_EQ(saves(), before) << "quiet frames save nothing";
    EXPECT_EQ(*ws().session_record, stored);
    EXPECT_EQ(ws().shown_title, title);

    act([](Workspace& w, WorkspaceCx& cx) {
        w.tabs[0].ratio = 0.3f;
        cx.notify();
    });
    draw();
    draw();
    EXPECT_EQ(saves(), before + 1);
    EXPECT_FLOAT_EQ(ws().session_record->tabs[0].ratio, 0.3f);

    // A trailing separator is the same place; renaming an unpinned tab is no change; a ratio that
    // is not a number is kept as the even split it is drawn as, once.
    navigate(0, 0, "C:\\one\\");
    act([](Workspace& w, WorkspaceCx& cx) {
        w.tabs[0].name = "renamed";
        cx.notify();
    });
    draw();
    EXPECT_EQ(saves(), before + 1);
    act([](Workspace& w, WorkspaceCx& cx) {
        w.tabs[0].ratio = std::numeric_limits<float>::quiet_NaN();
        cx.notify();
    });
    draw();
    draw();
    draw();
    EXPECT_EQ(saves(), before + 2);
    EXPECT_FLOAT_EQ(ws().session_record->tabs[0].ratio, 0.5f);
    // One navigation is one entry of the window's timeline.
    size_t const entries = ws().history.size();
    navigate(0, 1, "C:\\three");
    draw();
    EXPECT_EQ(ws().history.size(), entries + 1);
}

TEST_F(WindowFrame, TheWindowsTimelineTakesEachVisitOnceAndForgetsWhatLayAhead)
{
    change_settings([](Settings& s) { s.nav_scope = NavScope::AcrossTabs; });
    size_t const start = ws().history.size();
    for (auto const* folder : { "C:\\a", "C:\\b", "C:\\c" })
        navigate(0, 0, folder);
    EXPECT_EQ(ws().history.size(), start + 3);
    EXPECT_EQ(ws().history_cursor, ws().history.size());
    act([](Workspace& w, WorkspaceCx& cx) {
        w.step_workspace_history(cx, true);
        w.step_workspace_history(cx, true);
    });
    EXPECT_EQ(ws().history_cursor, ws().history.size() - 2);
    navigate(0, 0, "C:\\d");
    EXPECT_EQ(ws().history_cursor, ws().history.size()) << "the steps ahead were forgotten";
    EXPECT_EQ(ws().history.size(), start + 2);
}

TEST(SwipeGesture, FractionalLinesAddUpToOneStepPerGesture)
{
    using Step = SwipeStep;
    struct Event {
        float x;
        int ms;
        float y = 0;
        bool pixels = false;
        bool list_keeps_wheel = false;
    };
    struct {
        char const* name;
        std::vector<Event> events;
        std::vector<Step> steps;
    } const cases[] = {
        { "a first whole line is a tilt wheel's click; six fractional lines go back once",
            { { 1.0f, 0 }, { 1.5f, 10 }, { 1.5f, 20 }, { 1.5f, 30 }, { 1.4f, 40 }, { 0.2f, 50 }, { 2.0f, 60 } },
            { Step::None, Step::None, Step::None, Step::None, Step::None, Step::Back, Step::None } },
        { "whole lines count once a gesture has begun; leftwards goes forward",
            { { -2.5f, 0 }, { -2.0f, 100 }, { -2.0f, 200 } }, { Step::None, Step::None, Step::Forward } },
        { "a pause of 250 ms begins a new gesture, which may step again",
            { { 3.5f, 0 }, { 3.5f, 250 }, { 2.5f, 260 }, { 0.5f, 510 }, { 5.5f, 520 } },
            { Step::None, Step::None, Step::Back, Step::None, Step::Back } },
        { "turning round starts the count over", { { 4.5f, 0 }, { -0.5f, 10 }, { 4.5f, 20 }, { 1.5f, 30 } },
            { Step::None, Step::None, Step::None, Step::Back } },
        { "vertical, pixel and broken deltas do not count, nor begin a gesture",
            { { 3.5f, 0, 0.5f }, { 30.0f, 10, 0, true }, { nan, 20 }, { 0.0f, 30 }, { 1.0f, 40 }, { 5.5f, 50 } },
            { Step::None, Step::None, Step::None, Step::None, Step::None, Step::None } },
        { "a list that still scrolls that way keeps the wheel",
            { { 3.5f, 0, 0, false, true }, { 3.5f, 10 }, { 2.5f, 20 } }, { Step::None, Step::None, Step::Back } },
    };
    gui::Instant const start {};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        SwipeGesture gesture;
        std::vector<Step> steps;
        for (auto const& e : c.events) {
            auto const delta = e.pixels ? gui::ScrollDelta::pixels(e.x, e.y) : gui::ScrollDelta::lines(e.x, e.y);
            steps.push_back(swipe_step(gesture, delta, start + std::chrono::milliseconds(e.ms), e.list_keeps_wheel));
        }
        EXPECT_EQ(steps, c.steps);
    }
}

TEST_F(WindowFrame, BackAndForwardFromTheWheelTheMouseAndTheKeysFollowTheHistoriesScope)
{
    change_settings([](Settings& s) { s.nav_scope = NavScope::WithinTab; });
    for (auto const* folder : { "C:\\a", "C:\\b", "C:\\c" })
        navigate(0, 0, folder);
    act([](Workspace& w, WorkspaceCx& cx) { w.insert_tab(cx, Location::local("C:\\other"), 1, true); });
    draw();
    auto const place = [&](size_t tab) { return current_location(pane(tab, 0)).value_or(Location {}).text; };
    gui::Point const over = bounds_of("workspace").center();
    auto const swipe = [&](float lines) {
        for (int i = 0; i < 4; ++i)
            window().dispatch_input(gui::ScrollWheelEvent { over, {}, gui::ScrollDelta::lines(lines, 0) });
        app.run_until_parked();
        app.advance_clock(1s);
    };

    // Within the tab: the active pane's own history, by a swipe and by the mouse's side buttons.
    swipe(-1.5f);
    EXPECT_EQ(ws().active_tab, 1u) << "forward with nothing ahead";
    act([](Workspace& w, WorkspaceCx& cx) { w.activate_tab(cx, 0); });
    draw();
    swipe(1.5f);
    EXPECT_EQ(place(0), "C:\\b");
    window().dispatch_input(gui::MouseDownEvent { gui::MouseButton::Back, over, {}, 1 });
    window().dispatch_input(gui::MouseUpEvent { gui::MouseButton::Back, over, {}, 1 });
    app.run_until_parked();
    EXPECT_EQ(place(0), "C:\\a");
    window().dispatch_action(explorer::GoForward {});
    app.run_until_parked();
    EXPECT_EQ(place(0), "C:\\b");

    // Switched off, a swipe does nothing.
    change_settings([](Settings& s) { s.swipe_nav = false; });
    swipe(1.5f);
    EXPECT_EQ(place(0), "C:\\b");

    // Across the tabs: the window's timeline goes back to the tab opened last.
    change_settings([](Settings& s) {
        s.swipe_nav = true;
        s.nav_scope = NavScope::AcrossTabs;
    });
    act([](Workspace& w, WorkspaceCx& cx) { w.activate_tab(cx, 1); });
    draw();
    window().dispatch_action(explorer::GoBack {});
    app.run_until_parked();
    EXPECT_EQ(ws().active_tab, 0u);
}

TEST(FocusRegions, TheCycleSkipsTheRegionsThatMayNotTakeTheFocus)
{
    using R = FocusRegion;
    FocusRegionRules const plain { .sidebar_full = true };
    FocusRegionRules const searching { .sidebar_full = true, .pane_has_search = true };
    FocusRegionRules const rail {};
    FocusRegionRules const page { .sidebar_full = true, .page_covers_pane = true, .pane_has_search = true };
    FocusRegionRules const page_with_search { .sidebar_full = true, .page_covers_pane = true, .page_has_search_box = true };
    FocusRegionRules const home { .sidebar_full = true, .page_covers_pane = true, .pane_shows_home = true };
    FocusRegionRules const page_on_rail { .page_covers_pane = true };
    FocusRegionRules const plain_pane { .sidebar_full = true, .pane_has_address_bar = false, .pane_has_filter_box = false };
    struct Case {
        char const* what;
        FocusRegionRules rules;
        R from;
        bool forward;
        R to;
    };
    Case const cases[] = {
        { "view to sidebar", plain, R::CurrentView, true, R::Sidebar },
        { "sidebar to address bar", plain, R::Sidebar, true, R::AddressBar },
        { "list to filter", plain, R::FileList, true, R::Filter },
        { "no search: filter wraps to the view", plain, R::Filter, true, R::CurrentView },
        { "no search: back from the view to the filter", plain, R::CurrentView, false, R::Filter },
        { "search: filter to its fields", searching, R::Filter, true, R::SearchFields },
        { "search: back from the view to its fields", searching, R::CurrentView, false, R::SearchFields },
        { "rail: the sidebar is passed over", rail, R::CurrentView, true, R::AddressBar },
        { "rail: back from the address bar", rail, R::AddressBar, false, R::CurrentView },
        { "page: sidebar back to the view", page, R::Sidebar, true, R::CurrentView },
        { "page: back from the view", page, R::CurrentView, false, R::Sidebar },
        { "page with a search box: its filter", page_with_search, R::Sidebar, true, R::Filter },
        { "Home: its address bar stays", home, R::Sidebar, true, R::AddressBar },
        { "Home: no list behind it", home, R::AddressBar, true, R::CurrentView },
        { "page on the rail: only the view", page_on_rail, R::CurrentView, true, R::CurrentView },
        { "page on the rail: backwards too", page_on_rail, R::CurrentView, false, R::CurrentView },
        { "a pane that only names its place: back to the sidebar", plain_pane, R::FileList, false, R::Sidebar },
        { "a pane that only names its place: on to the view", plain_pane, R::FileList, true, R::CurrentView },
    };
    for (auto const& c : cases)
        EXPECT_EQ(next_focus_region(c.from, c.forward, c.rules), c.to) << c.what;
}

TEST(FocusRegions, TabGoesRoundThePanesStops)
{
    struct Case {
        size_t count;
        std::optional<size_t> focused;
        bool forward;
        std::optional<size_t> to;
    };
    Case const cases[] = {
        { 0, std::nullopt, true, std::nullopt }, // no search: nothing to go to
        { 0, 0, false, std::nullopt },
        { 3, std::nullopt, false, 0 }, // focus elsewhere: the first stop
        { 3, 7, true, 0 },
        { 3, 1, true, 2 },
        { 3, 2, true, 0 },
        { 3, 0, false, 2 },
        { 1, 0, true, 0 },
    };
    for (auto const& c : cases)
        EXPECT_EQ(next_focus_stop(c.count, c.focused, c.forward), c.to)
            << c.count << " stops, from " << c.focused.value_or(99) << (c.forward ? " forward" : " back");
}

TEST_F(WindowFrame, F6MovesTheKeyboardBetweenTheListTheSidebarAndThePageOverThePane)
{
    draw();
    auto const focused = [&] { return window().keyboard().focused(); };
    auto const press = [&](bool forward) {
        if (forward)
            window().dispatch_action(sidebar_keys::FocusNextRegion {});
        else
            window().dispatch_action(sidebar_keys::FocusPrevRegion {});
        app.run_until_parked();
        draw();
    };
    auto const last_call = [&] {
        auto const& calls = pane(0, 0).calls.calls;
        return calls.empty() ? std::string() : calls.back();
    };
    gui::FocusId const list = pane(0, 0).focus.id();
    gui::FocusId const sidebar = ws().sidebar.read(app).focus.id();
    ASSERT_EQ(focused(), list);

    // The pane only names its place: Shift+F6 goes from its list to the sidebar and F6 back.
    press(false);
    EXPECT_EQ(focused(), sidebar);
    EXPECT_TRUE(ws().sidebar.read(app).focused);
    press(true);
    EXPECT_EQ(focused(), list);
    EXPECT_FALSE(ws().sidebar.read(app).focused);
    // Regions the pane will have take the focus from the pane itself; it notes them until then.
    act([](Workspace& w, WorkspaceCx& cx) { w.move_focus_region(cx, FocusRegion::AddressBar); });
    EXPECT_EQ(last_call(), "edit_address");
    act([](Workspace& w, WorkspaceCx& cx) { w.move_focus_region(cx, FocusRegion::Sidebar); });
    draw();
    ASSERT_EQ(focused(), sidebar);
    press(false);
    EXPECT_EQ(focused(), list) << "back from the sidebar: the current view";

    // The settings page over the pane: between the page and the sidebar only.
    act([](Workspace& w, WorkspaceCx& cx) { w.open_settings_page(cx, false); });
    draw();
    auto const page = focused();
    ASSERT_NE(page, list);
    press(true);
    EXPECT_EQ(focused(), sidebar);
    press(true);
    EXPECT_EQ(focused(), page);
    // On the rail the sidebar takes no focus.
    change_settings([](Settings& s) { s.sidebar_collapsed = true; });
    press(true);
    EXPECT_EQ(focused(), page);
}

// What each frame heals: pages left behind by their pane, the panes' pins, a menu whose tabs
// changed, and the sidebar's knowledge of the focus.
TEST_F(WindowFrame, EachFrameDropsPagesWhosePaneMovedOnAndHealsPinsAndMenus)
{
    draw();
    // The settings page stays while its tab is merely in the background, and goes once its pane
    // shows another folder.
    act([](Workspace& w, WorkspaceCx& cx) { w.open_settings_page(cx, false); });
    act([](Workspace& w, WorkspaceCx& cx) { w.insert_tab(cx, Location::local("C:\\two"), 1, true); });
    draw();
    act([](Workspace& w, WorkspaceCx& cx) { w.activate_tab(cx, 0); });
    draw();
    ASSERT_TRUE(ws().settings_page);
    explorer(0, 0).update(app, [](Explorer& x, ExplorerCx& cx) {
        x.folder = Location::local("C:\\one\\");
        cx.notify();
    });
    draw();
    EXPECT_TRUE(ws().settings_page) << "the same folder, written otherwise";
    navigate(0, 0, "C:\\elsewhere");
    draw();
    EXPECT_FALSE(ws().settings_page);

    // The Welcome page over a pane that closes: the onboarding counts as done.
    act([&](Workspace& w, WorkspaceCx& cx) {
        w.activate_tab(cx, 1);
        w.welcome_page = PageRecord<WelcomePage> { w.pane_origin(cx, false),
            app.make<WelcomePage>([](gui::Context<WelcomePage>&) { return WelcomePage {}; }), {} };
        w.whats_new_page = PageRecord<WhatsNewPage> { w.pane_origin(cx, false),
            app.make<WhatsNewPage>([](gui::Context<WhatsNewPage>&) { return WhatsNewPage {}; }), {} };
    });
    draw();
    ASSERT_TRUE(ws().welcome_page);
    navigate(1, 0, "C:\\three");
    draw();
    EXPECT_FALSE(ws().whats_new_page);
    EXPECT_FALSE(ws().welcome_page);
    EXPECT_TRUE(settings_store(app).read(app).settings.onboarding_done);
    EXPECT_TRUE(settings_store(app).read(app).settings.start_menu_offered);

    // A pane whose pin disagrees with its tab's follows the tab.
    explorer(0, 0).update(app, [](Explorer& x, ExplorerCx&) { x.pinned = true; });
    draw();
    EXPECT_FALSE(pane(0, 0).pinned);

    // A menu opened over these tabs closes once one of them closes.
    act([](Workspace& w, WorkspaceCx& cx) { w.open_menu_at(cx, w.window_menu_rows(false, false), { 5, 5 }); });
    draw();
    ASSERT_TRUE(ws().menu);
    act([](Workspace& w, WorkspaceCx& cx) { w.close_tab(cx, 0); });
    draw();
    EXPECT_FALSE(ws().menu);
}

// Activation: the window becomes the one requests go to, and a scroll-bar preference that
// changed while it was in the background redraws every window.
TEST_F(WindowFrame, AnActivatedWindowTakesTheRequestsAndFollowsTheScrollBarPreference)
{
    auto other = open_workspace_window(app, { "C:\\two", app.clock().now() });
    ASSERT_TRUE(other);
    app.run_until_parked();
    note_active_window(app, other->id);
    ASSERT_EQ(last_active_window(app), other->id);
    window().set_active(false);
    app.run_until_parked();
    window().set_active(true);
    app.run_until_parked();
    EXPECT_EQ(last_active_window(app), opened->id);

    // What Windows says now differs from the flags: both windows draw again.
    bool const windows_says = scrollbars_always_visible();
    set_display_prefs({ .motion_enabled = motion_enabled(), .scrollbars_always_visible = !windows_says });
    gui::Window& second = *app.platform().find_window(other->id);
    second.draw();
    ASSERT_FALSE(second.is_dirty());
    window().set_active(false);
    window().set_active(true);
    EXPECT_EQ(scrollbars_always_visible(), windows_says);
    EXPECT_TRUE(second.is_dirty());
    app.run_until_parked();
}

// The window's own commands, as the keys send them to its root.
TEST_F(WindowFrame, TheRootTakesHomeTheSidebarTheTwoPaneCommandsAndANewWindow)
{
    draw();
    auto const run = [&](auto action) {
        window().dispatch_action(action);
        app.run_until_parked();
        draw();
    };

    run(workspace::ToggleSidebar {});
    EXPECT_TRUE(settings_store(app).read(app).settings.sidebar_collapsed);
    EXPECT_NEAR(bounds_of("sidebar-column").size.width, 52, 0.5f) << "the rail";
    run(workspace::ToggleSidebar {});
    EXPECT_FALSE(settings_store(app).read(app).settings.sidebar_collapsed);

    // Sync browsing and Compare folders want two panes: with one, nothing changes.
    run(workspace::ToggleSyncBrowsing {});
    run(workspace::CompareFolders {});
    EXPECT_FALSE(ws().tabs[0].synced);
    EXPECT_FALSE(ws().tabs[0].compare.on);
    split();
    run(workspace::ToggleSyncBrowsing {});
    EXPECT_TRUE(ws().tabs[0].synced);
    run(workspace::SelectDifferences {});
    EXPECT_TRUE(pane(0, 0).calls.calls.empty()) << "no comparison, nothing to select";
    run(workspace::CompareFolders {});
    EXPECT_TRUE(ws().tabs[0].compare.on);
    run(workspace::SelectDifferences {});
    EXPECT_EQ(pane(0, 0).calls.calls.back(), "select_differences");
    EXPECT_EQ(pane(0, 1).calls.calls.back(), "select_differences");

    // A new window on the active pane's place; from under the Home page, on none of its own (the
    // user's folder).
    auto const new_window_place = [&](auto action) -> std::string {
        auto const before = open_workspace_windows(app);
        run(action);
        for (auto const id : open_workspace_windows(app))
            if (std::ranges::find(before, id) == before.end())
                return current_location(workspace_of_window(app, id)->read(app).active_explorer().read(app))
                    .value_or(Location {})
                    .text;
        return "no new window";
    };
    EXPECT_EQ(new_window_place(workspace::NewWindow {}), "C:\\two");
    run(workspace::GoHome {});
    EXPECT_TRUE(ws().page_over(ws().active_pane_id()) == PageKind::Home
        || pane(0, ws().tabs[0].active_pane).special_page == SpecialPage::Home);
    EXPECT_EQ(new_window_place(workspace::NewWindow {}), home_folder_location().text);
}

} // namespace
} // namespace vumo::app
