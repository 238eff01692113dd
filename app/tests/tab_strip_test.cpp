// The tabs of a window where the user acts on them: the strip's geometry as tables (tab widths,
// the strip's width in the title bar, which buttons fit, overflow and a scroll button's step, the
// place of a flipped pin, Ctrl with a digit), then simulated input on the headless platform:
// clicks, middle and right presses on tabs, close buttons that keep the tabs' width, pins,
// drops, the caption's window menu and the buttons a narrow title bar drops.

#include "app/actions/app_actions.h"
#include "app/commands/key_bindings.h"
#include "app/tests/workspace_fixture.h"
#include "app/workspace/tab_strip_geometry.h"
#include "gui/window/window_host.h"
#include "ui/components/text_tooltip.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

namespace vumo::app {
namespace {

using namespace std::chrono_literals;
using test::Texts;
using test::RecordingHost;
using test::WorkspaceTest;

TEST(TabStripGeometry, TabWidthsGiveWayDownToTheirFloor)
{
    EXPECT_FLOAT_EQ(pinned_tab_width(100), 132);
    EXPECT_FLOAT_EQ(pinned_tab_width(150), 198);
    EXPECT_FLOAT_EQ(unpinned_tab_width(std::nullopt, 100), 200);
    EXPECT_FLOAT_EQ(unpinned_tab_width(std::nullopt, 125), 250);
    EXPECT_FLOAT_EQ(unpinned_tab_width(143.5f, 100), 143.5f) << "the width kept after a close";
    EXPECT_FLOAT_EQ(unpinned_tab_width(std::numeric_limits<float>::quiet_NaN(), 100), 200);
    EXPECT_FLOAT_EQ(unpinned_tab_width(0.0f, 100), 200);
    EXPECT_FLOAT_EQ(least_tab_width(true, 100), 56);
    EXPECT_FLOAT_EQ(least_tab_width(false, 100), 160);
    EXPECT_FLOAT_EQ(least_tab_width(true, 150), 84);
}

TEST(TabStripGeometry, TheTitleBarDropsItsButtonsByTheWidthsOfTheLastLayout)
{
    // E is the right-hand group's width; the workspaces button needs E + 152, the new-tab button
    // E + 128 (scaled).
    struct {
        float row;
        float end;
        uint32_t scale;
        bool new_tab;
        bool workspaces;
    } const cases[] = {
        { 0, 150, 100, true, true },
        { -3, 150, 100, true, true },
        { 302, 150, 100, true, true },
        { 301.5f, 150, 100, true, false },
        { 278, 150, 100, true, false },
        { 277.9f, 150, 100, false, false },
        { 150 + 228, 150, 150, true, true },
        { 150 + 227, 150, 150, true, false },
        { 150 + 191, 150, 150, false, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(::testing::Message() << "W " << c.row << " E " << c.end << " at " << c.scale << " %");
        TitleRowButtons const buttons = title_row_buttons(c.row, c.end, c.scale);
        EXPECT_EQ(buttons.new_tab, c.new_tab);
        EXPECT_EQ(buttons.workspaces, c.workspaces);
    }
}

TEST(TabStripGeometry, TheStripInTheTitleBarIsNeverWiderThanItsTabsNeed)
{
    // 4 + (132 + 4) + 2 x (200 + 4).
    EXPECT_FLOAT_EQ(strip_natural_width(1, 2, std::nullopt, 100), 548);
    EXPECT_FLOAT_EQ(strip_natural_width(1, 2, 150.0f, 100), 4 + 136 + 2 * 154);
    EXPECT_FLOAT_EQ(strip_natural_width(0, 0, std::nullopt, 150), 6);
    EXPECT_FLOAT_EQ(strip_natural_width(3, 0, std::nullopt, 150), 6 + 3 * (198 + 6));

    struct {
        char const* what;
        float row;
        float end;
        float natural;
        std::optional<float> width;
    } const cases[] = {
        { "no layout yet", 0, 200, 548, std::nullopt },
        { "room to spare", 1600, 200, 548, 548 },
        // Every button shows: 200 + 96 + 24 + 32 reserved.
        { "the row limits it", 800, 200, 900, 800 - 352 },
        // W < E + 152: the workspaces button's 24 is not reserved.
        { "without the workspaces button", 340, 200, 900, 340 - 328 },
        { "without either button", 320, 200, 900, 24 },
        { "nothing left", 250, 200, 900, 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(title_bar_strip_width(c.row, c.end, c.natural, 100), c.width);
    }
}

TEST(TabStripGeometry, OverflowCountsOnlyBeyondHalfAPixel)
{
    struct {
        float min_offset;
        float offset;
        StripScroll scroll;
    } const cases[] = {
        { 0, 0, { false, false, false } },
        { -0.5f, 0, { false, false, false } },
        { -0.6f, 0, { true, false, true } },
        { -300, 0, { true, false, true } },
        { -300, -0.4f, { true, false, true } },
        { -300, -150, { true, true, true } },
        { -300, -299.6f, { true, true, false } },
        { -300, -300, { true, true, false } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(::testing::Message() << "min " << c.min_offset << " offset " << c.offset);
        EXPECT_EQ(strip_scroll(c.min_offset, c.offset), c.scroll);
    }
}

TEST(TabStripGeometry, AScrollButtonMovesByOneTabWithinTheRow)
{
    // Five tabs of 200 with gaps of 4 from x = 100; 500 visible from x = 100.
    TabSpan const tabs[] = { { 100, 200 }, { 304, 200 }, { 508, 200 }, { 712, 200 }, { 916, 200 } };
    float const min_offset = 500 - 1016;
    struct {
        char const* what;
        float offset;
        bool right;
        float next;
    } const cases[] = {
        { "right from the start: the third tab ends on the edge", 0, true, 600 - 708 },
        { "right again", -108, true, 600 - 912 },
        { "right with the last one cut", -312, true, min_offset },
        { "right at the end stays", min_offset, true, min_offset },
        { "left from the end: the second tab starts on the edge", min_offset, false, 100 - 508 },
        { "left with the first tab cut", -108, false, 0 },
        { "left at the start stays", 0, false, 0 },
        { "half a pixel is no cut", -0.4f, false, 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(offset_after_scroll_step(tabs, 100, 500, c.offset, min_offset, c.right), c.next);
    }
    EXPECT_FLOAT_EQ(offset_after_scroll_step({}, 100, 500, -20, 0, true), 0) << "no tabs";
}

TEST(TabStripGeometry, PinsAndNumberKeysNameTheirPlace)
{
    EXPECT_EQ(pin_flip_position(3, true), 2u) << "behind the two pinned before it";
    EXPECT_EQ(pin_flip_position(1, true), 0u);
    EXPECT_EQ(pin_flip_position(2, false), 2u) << "first after the pinned";
    EXPECT_EQ(pin_flip_position(0, false), 0u);

    struct {
        char const* key;
        size_t count;
        std::optional<size_t> tab;
    } const cases[] = {
        { "1", 3, 0 },
        { "3", 3, 2 },
        { "9", 3, 2 },
        { "9", 12, 11 },
        { "+2", 3, 1 },
        { "5", 3, 3 },
        { "8", 7, 7 },
        { "0", 3, std::nullopt },
        { "10", 12, std::nullopt },
        { "+", 3, std::nullopt },
        { "-", 3, std::nullopt },
        { "-1", 3, std::nullopt },
        { "a", 3, std::nullopt },
        { "", 3, std::nullopt },
        { "1x", 3, std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(::testing::Message() << "\"" << c.key << "\" of " << c.count);
        EXPECT_EQ(tab_for_number_key(c.key, c.count), c.tab);
    }
}

class TabStrip : public WorkspaceTest {
protected:
    void draw()
    {
        for (int i = 0; i < 4; ++i) {
            window().refresh();
            window().draw();
            app.run_until_parked();
        }
    }

    std::optional<gui::Bounds> find(std::string_view name, std::optional<uint64_t> index = std::nullopt)
    {
        for (auto const& [id, record] : window().elements())
            if (record.id.name == name && (!index || record.id.index == index))
                return record.bounds;
        return std::nullopt;
    }
    gui::Bounds bounds_of(std::string_view name, std::optional<uint64_t> index = std::nullopt)
    {
        auto found = find(name, index);
        EXPECT_TRUE(found) << "no element " << name;
        return found.value_or(gui::Bounds {});
    }

    void press(gui::MouseButton button, gui::Point at)
    {
        window().dispatch_input(gui::MouseMoveEvent { at, {}, std::nullopt });
        window().dispatch_input(gui::MouseDownEvent { button, at, {}, 1 });
        window().dispatch_input(gui::MouseUpEvent { button, at, {}, 1 });
        app.run_until_parked();
    }

    void layout(TabLayout tabs, TabStripPlace place)
    {
        change_settings([&](Settings& s) {
            s.tab_layout = tabs;
            s.tab_strip_place = place;
        });
        draw();
    }

    // Tabs on C:\one (the first), then C:\t1 ... C:\t<n>.
    void open_tabs(size_t n)
    {
        for (size_t i = 1; i <= n; ++i)
            act([&](Workspace& w, WorkspaceCx& cx) {
                w.insert_tab(cx, Location::local(fmt::format("C:\\t{}", i)), w.tabs.size(), false);
            });
        draw();
    }
};

TEST_F(TabStrip, ClicksMiddleAndRightPressesActOnTheTabUnderThePointerInEachLayout)
{
    for (auto const& [tabs, place] : { std::pair { TabLayout::Vertical, TabStripPlace::OwnRow },
             std::pair { TabLayout::Horizontal, TabStripPlace::OwnRow },
             std::pair { TabLayout::Horizontal, TabStripPlace::TitleBar } }) {
        SCOPED_TRACE(::testing::Message() << "layout " << int(tabs) << " place " << int(place));
        layout(tabs, place);
        open_tabs(3);
        act([](Workspace& w, WorkspaceCx& cx) { w.toggle_tab_pin(cx, 0); });
        draw();
        ASSERT_EQ(tabs_text(), (Texts { "[^C:\\one]", "C:\\t1", "C:\\t2", "C:\\t3" }));

        press(gui::MouseButton::Left, bounds_of("tab", 2).center());
        EXPECT_EQ(ws().active_tab, 2u);
        draw();
        // A middle press closes an unpinned tab and leaves a pinned one.
        press(gui::MouseButton::Middle, bounds_of("tab", 0).center());
        EXPECT_EQ(ws().tabs.size(), 4u);
        press(gui::MouseButton::Middle, bounds_of("tab", 1).center());
        EXPECT_EQ(tabs_text(), (Texts { "^C:\\one", "[C:\\t2]", "C:\\t3" }));
        draw();
        // A right press opens the tab's own menu where it was pressed; the pinned tab is made
        // active first, so that the strip brings it back from under its scroll button.
        act([](Workspace& w, WorkspaceCx& cx) { w.activate_tab(cx, 0); });
        draw();
        gui::Point const at = bounds_of("tab", 0).center();
        press(gui::MouseButton::Right, at);
        ASSERT_TRUE(ws().menu);
        EXPECT_EQ(ws().menu->point, at);
        ASSERT_FALSE(ws().menu->rows.empty());
        EXPECT_EQ(ws().menu->rows[0].label, "Unpin tab");
        EXPECT_EQ(ws().menu->rows[0].command,
            (WorkspaceCommand { WorkspaceCommand::OnTab { 0, WorkspaceCommand::TabAction::TogglePin } }));
        act([](Workspace& w, WorkspaceCx& cx) {
            w.menu.reset();
            w.dispatch_command(cx, { WorkspaceCommand::OnTab { 0, WorkspaceCommand::TabAction::CloseOthers } });
        });
        EXPECT_EQ(tabs_text(), (Texts { "[^C:\\one]" })) << "closing the others";
        act([](Workspace& w, WorkspaceCx& cx) { w.toggle_tab_pin(cx, 0); });
        expect_invariants("the layout's round");
    }
}

TEST_F(TabStrip, AClosedTabsWidthIsKeptWhileThePointerStaysOnTheStrip)
{
    layout(TabLayout::Horizontal, TabStripPlace::OwnRow);
    open_tabs(3);
    float const width = bounds_of("tab-slot", 1).size.width;
    ASSERT_GT(width, 0);
    // The close button of the tab under the pointer shows; its click closes that tab only.
    press(gui::MouseButton::Left, bounds_of("tab", 1).center());
    draw();
    gui::Point const close = bounds_of("tab-close", 1).center();
    press(gui::MouseButton::Left, close);
    EXPECT_EQ(tabs_text(), (Texts { "[C:\\one]", "C:\\t2", "C:\\t3" }));
    ASSERT_TRUE(ws().kept_tab_width);
    EXPECT_FLOAT_EQ(*ws().kept_tab_width, width);
    draw();
    EXPECT_FLOAT_EQ(bounds_of("tab-slot", 1).size.width, width);
    // A second close keeps the first width.
    act([](Workspace& w, WorkspaceCx&) { w.strip_layout->tabs[1].size.width = 99; });
    press(gui::MouseButton::Left, bounds_of("tab-close", 1).center());
    EXPECT_EQ(ws().tabs.size(), 2u);
    EXPECT_FLOAT_EQ(*ws().kept_tab_width, width);
    draw();
    // Leaving the strip gives the tabs their width back.
    gui::Bounds const strip = bounds_of("tab-strip");
    window().dispatch_input(gui::MouseMoveEvent { { strip.center().x, strip.bottom() + 40 }, {}, std::nullopt });
    app.run_until_parked();
    EXPECT_FALSE(ws().kept_tab_width);

    // In the vertical list a close keeps no width, nor does closing the last tab.
    act([](Workspace& w, WorkspaceCx& cx) {
        w.close_tab(cx, 1);
        w.keep_tab_widths(cx, 0);
    });
    EXPECT_FALSE(ws().kept_tab_width) << "the last tab";
    layout(TabLayout::Vertical, TabStripPlace::OwnRow);
    open_tabs(1);
    press(gui::MouseButton::Middle, bounds_of("tab", 1).center());
    EXPECT_EQ(ws().tabs.size(), 1u);
    EXPECT_FALSE(ws().kept_tab_width);
}

TEST_F(TabStrip, NextAndPreviousWrapAndPinsMoveTabsToTheEdgeOfTheirGroup)
{
    open_tabs(3);
    act([](Workspace& w, WorkspaceCx& cx) { w.activate_tab(cx, 3); });
    act([](Workspace& w, WorkspaceCx& cx) { w.next_tab(cx); });
    EXPECT_EQ(ws().active_tab, 0u);
    act([](Workspace& w, WorkspaceCx& cx) { w.prev_tab(cx); });
    EXPECT_EQ(ws().active_tab, 3u);

    act([](Workspace& w, WorkspaceCx& cx) {
        w.tabs[2].name = "named";
        w.toggle_tab_pin(cx, 2);
    });
    EXPECT_EQ(tabs_text(), (Texts { "^C:\\t2", "C:\\one", "C:\\t1", "[C:\\t3]" }));
    EXPECT_FALSE(ws().tabs[0].name) << "a pin takes the custom name away";
    EXPECT_TRUE(pane(0, 0).pinned);
    act([](Workspace& w, WorkspaceCx& cx) { w.toggle_tab_pin(cx, 3); });
    EXPECT_EQ(tabs_text(), (Texts { "^C:\\t2", "[^C:\\t3]", "C:\\one", "C:\\t1" }));
    act([](Workspace& w, WorkspaceCx& cx) { w.toggle_tab_pin(cx, 0); });
    EXPECT_EQ(tabs_text(), (Texts { "[^C:\\t3]", "C:\\t2", "C:\\one", "C:\\t1" }));
    EXPECT_FALSE(pane(1, 0).pinned);
    // The only unpinned tab among pinned ones stays where it is.
    act([](Workspace& w, WorkspaceCx& cx) {
        w.toggle_tab_pin(cx, 1);
        w.toggle_tab_pin(cx, 2);
        w.toggle_tab_pin(cx, 3);
    });
    EXPECT_EQ(tabs_text(), (Texts { "[^C:\\t3]", "^C:\\t2", "^C:\\one", "^C:\\t1" }));

    // Out of range from a menu or a drag payload: nothing.
    act([](Workspace& w, WorkspaceCx& cx) {
        w.toggle_tab_pin(cx, 9);
        w.close_tab_from_strip(cx, 9, false);
        w.dispatch_command(cx, { WorkspaceCommand::ActivateTab { 9 } });
        w.dispatch_command(cx, { WorkspaceCommand::OnTab { 9, WorkspaceCommand::TabAction::Close } });
        w.drop_tab_at_end(cx, DraggedTab { "gone", 42 });
        w.drop_tab_on_pin_zone(cx, DraggedTab { "gone", 42 });
    });
    EXPECT_EQ(ws().tabs.size(), 4u);
    expect_invariants("indices out of range");
}

TEST_F(TabStrip, DroppedTabsGoToTheEndOfTheirGroupOrArePinned)
{
    open_tabs(3);
    act([](Workspace& w, WorkspaceCx& cx) { w.toggle_tab_pin(cx, 2); });
    ASSERT_EQ(tabs_text(), (Texts { "^C:\\t2", "[C:\\one]", "C:\\t1", "C:\\t3" }));
    act([](Workspace& w, WorkspaceCx& cx) { w.drop_tab_at_end(cx, DraggedTab { "one", 1 }); });
    EXPECT_EQ(tabs_text(), (Texts { "^C:\\t2", "C:\\t1", "C:\\t3", "[C:\\one]" }));
    // The tab being dragged counts before the payload's index; a pinned one stays with the pinned.
    act([](Workspace& w, WorkspaceCx& cx) {
        w.begin_tab_drag(0);
        w.drop_tab_at_end(cx, DraggedTab { "t1", 1 });
    });
    EXPECT_EQ(tabs_text(), (Texts { "^C:\\t2", "C:\\t1", "C:\\t3", "[C:\\one]" }));
    EXPECT_FALSE(ws().dragging_tab);
    act([](Workspace& w, WorkspaceCx& cx) { w.drop_tab_on_pin_zone(cx, DraggedTab { "t3", 2 }); });
    EXPECT_EQ(tabs_text(), (Texts { "^C:\\t2", "^C:\\t3", "C:\\t1", "[C:\\one]" }));
    act([](Workspace& w, WorkspaceCx& cx) {
        w.begin_tab_drag(0);
        w.drop_tab_on_pin_zone(cx, DraggedTab { "t2", 0 });
    });
    EXPECT_EQ(tabs_text(), (Texts { "^C:\\t2", "^C:\\t3", "C:\\t1", "[C:\\one]" })) << "already pinned";
    EXPECT_FALSE(ws().dragging_tab);
    // Moving over another slot reorders live within the group.
    act([](Workspace& w, WorkspaceCx& cx) {
        w.drag_tab_over(cx, DraggedTab { "one", 3 }, 2);
        w.drop_on_tab_slot(cx);
    });
    EXPECT_EQ(tabs_text(), (Texts { "^C:\\t2", "^C:\\t3", "[C:\\one]", "C:\\t1" }));
    expect_invariants("drops");
}

TEST_F(TabStrip, ARightReleaseOnTheCaptionOpensTheWindowMenu)
{
    RecordingHost host;
    gui::WindowHost* const screen = window().host();
    window().set_host(&host);
    layout(TabLayout::Horizontal, TabStripPlace::TitleBar);
    for (bool const zoomed : { false, true }) {
        host.zoomed = zoomed;
        act([](Workspace& w, WorkspaceCx&) { w.menu.reset(); });
        draw();
        EXPECT_TRUE(find("win-max"));
        // The band above the tabs is a caption area too.
        gui::Bounds const band = bounds_of("title-band-top");
        gui::Point const at { band.origin.x + 300, band.center().y };
        EXPECT_EQ(window().window_control_at(at), gui::WindowControl::Drag);
        press(gui::MouseButton::Right, at);
        ASSERT_TRUE(ws().menu);
        EXPECT_EQ(ws().menu->point, at);
        Texts labels;
        for (auto const& row : ws().menu->rows)
            labels.push_back(row.label);
        EXPECT_EQ(labels,
            (Texts { "Reopen closed tab", "Minimize", zoomed ? "Restore" : "Maximize", "Close window", "Settings" }));
    }
    EXPECT_EQ(window().window_control_at(bounds_of("win-close").center()), gui::WindowControl::Close);
    EXPECT_EQ(window().window_control_at(bounds_of("win-min").center()), gui::WindowControl::Minimize);
    EXPECT_EQ(window().window_control_at(bounds_of("title-drag").center()), gui::WindowControl::Drag);

    // The own row's caption area adds the layout editor's row.
    layout(TabLayout::Horizontal, TabStripPlace::OwnRow);
    press(gui::MouseButton::Right, bounds_of("strip-drag").center());
    ASSERT_TRUE(ws().menu);
    EXPECT_EQ(ws().menu->rows.back().label, "Edit layout…");
    EXPECT_EQ(ws().menu->rows.size(), 6u);

    // The rows' commands reach the host.
    act([](Workspace& w, WorkspaceCx& cx) {
        using C = WorkspaceCommand;
        w.dispatch_command(cx, { C::ChangeWindow { C::WindowState::Minimize } });
        w.dispatch_command(cx, { C::ChangeWindow { C::WindowState::Restore } });
        w.dispatch_command(cx, { C::ChangeWindow { C::WindowState::Maximize } });
    });
    EXPECT_EQ(host.asked, (Texts { "minimize", "restore", "maximize" }));
    window().set_host(screen);
}

TEST_F(TabStrip, ANarrowTitleBarDropsItsButtonsAndItsMenuOffersThem)
{
    layout(TabLayout::Horizontal, TabStripPlace::TitleBar);
    open_tabs(2);
    EXPECT_TRUE(find("open-workspaces"));
    EXPECT_TRUE(find("strip-new-tab"));
    EXPECT_FALSE(find("all-tabs")) << "every button fits and the tabs too";
    float const end = ws().cells->title_end_width;
    ASSERT_GT(end, 0);

    // Between E + 128 and E + 152: the workspaces button goes first.
    window().resize({ end + 140, 600 }, 1);
    draw();
    EXPECT_FALSE(find("open-workspaces"));
    EXPECT_TRUE(find("strip-new-tab"));
    press(gui::MouseButton::Left, bounds_of("all-tabs").center());
    ASSERT_TRUE(ws().menu);
    Texts labels;
    for (auto const& row : ws().menu->rows)
        labels.push_back(row.label);
    EXPECT_EQ(labels, (Texts { "one", "t1", "t2", "Workspaces" }));

    window().resize({ end + 100, 600 }, 1);
    draw();
    EXPECT_FALSE(find("strip-new-tab"));
    act([](Workspace& w, WorkspaceCx&) { w.menu.reset(); });
    press(gui::MouseButton::Left, bounds_of("all-tabs").center());
    ASSERT_TRUE(ws().menu);
    EXPECT_EQ(ws().menu->rows.size(), 5u);
    EXPECT_EQ(ws().menu->rows[3].command, WorkspaceCommand { WorkspaceCommand::GoToFolder {} });
    act([&](Workspace& w, WorkspaceCx& cx) { w.dispatch_command(cx, w.menu->rows[1].command); });
    EXPECT_EQ(ws().active_tab, 1u);

    window().resize({ 1280, 800 }, 1);
    draw();
    EXPECT_TRUE(find("open-workspaces"));
}

TEST_F(TabStrip, TheLayoutButtonMovesTheTabsAndTheNewTabButtonFollowsTheSetting)
{
    layout(TabLayout::Horizontal, TabStripPlace::TitleBar);
    press(gui::MouseButton::Left, bounds_of("toggle-tab-layout").center());
    EXPECT_EQ(settings_store(app).read(app).settings.tab_layout, TabLayout::Vertical);
    draw();
    EXPECT_FALSE(find("title-row"));
    EXPECT_TRUE(find("tab-list"));
    press(gui::MouseButton::Left, bounds_of("toggle-tab-layout").center());
    EXPECT_EQ(settings_store(app).read(app).settings.tab_layout, TabLayout::Horizontal);

    change_settings([](Settings& s) { s.new_tab = NewTabStart::CurrentFolder; });
    draw();
    press(gui::MouseButton::Left, bounds_of("strip-new-tab").center());
    EXPECT_EQ(tabs_text(), (Texts { "C:\\one", "[C:\\one]" }));
    change_settings([](Settings& s) { s.new_tab = NewTabStart::Home; });
    press(gui::MouseButton::Left, bounds_of("strip-new-tab").center());
    EXPECT_EQ(tabs_text(), (Texts { "C:\\one", "C:\\one", "[Home]" }));
}

TEST_F(TabStrip, TheWindowsKeysOpenCloseAndSwitchTabs)
{
    start_key_bindings(settings_store(app), app);
    open_tabs(2);
    auto const key = [&](std::string_view text) {
        auto stroke = gui::Keystroke::parse(text);
        EXPECT_TRUE(stroke) << text;
        bool const taken = window().dispatch_key_down({ *stroke });
        app.run_until_parked();
        return taken;
    };
    EXPECT_TRUE(key("ctrl-9"));
    EXPECT_EQ(ws().active_tab, 2u);
    EXPECT_TRUE(key("ctrl-1"));
    EXPECT_EQ(ws().active_tab, 0u);
    EXPECT_TRUE(key("ctrl-5")) << "taken, though no fifth tab exists";
    EXPECT_EQ(ws().active_tab, 0u);
    // Not a tab's number: the keys go on to the pane's own bindings.
    key("ctrl-shift-2");
    key("ctrl-0");
    EXPECT_EQ(ws().active_tab, 0u);

    EXPECT_TRUE(key("ctrl-shift-tab"));
    EXPECT_EQ(ws().active_tab, 2u) << "from the first to the last";
    EXPECT_TRUE(key("ctrl-tab"));
    EXPECT_EQ(ws().active_tab, 0u);
    change_settings([](Settings& s) {
        s.new_tab = NewTabStart::CurrentFolder;
        s.one_tab_per_folder = false;
    });
    EXPECT_TRUE(key("ctrl-t"));
    EXPECT_EQ(tabs_text(), (Texts { "C:\\one", "C:\\t1", "C:\\t2", "[C:\\one]" }));
    EXPECT_TRUE(key("ctrl-w"));
    EXPECT_EQ(tabs_text(), (Texts { "C:\\one", "C:\\t1", "[C:\\t2]" }));
    // In a tab of two panes Ctrl+W closes the active pane only.
    act([](Workspace& w, WorkspaceCx& cx) { w.open_in_second_pane(cx, w.active_tab, Location::local("C:\\x")); });
    EXPECT_TRUE(key("ctrl-w"));
    EXPECT_EQ(ws().tabs.size(), 3u);
    EXPECT_EQ(ws().active_tab_record().panes.size(), 1u);
}

TEST_F(TabStrip, AMenuRunsItsRowOnceAndClosesWhenItsTabsOrItsWindowChanged)
{
    using C = WorkspaceCommand;
    open_tabs(2);
    auto const open = [&] {
        act([](Workspace& w, WorkspaceCx& cx) {
            auto rows = w.all_tabs_menu(cx, false, true);
            rows.back().enabled = true;
            rows.push_back({ "off", { C::ActivateTab { 0 } }, false, false });
            w.open_menu_at(cx, std::move(rows), { 30, 40 });
        });
        draw();
    };
    auto const tooltips_hidden = [&] { return ui::tooltip_suppressed_windows().contains(window().id()); };
    open();
    ASSERT_TRUE(ws().menu);
    EXPECT_TRUE(ws().menu->popup) << "its popup window opened after the frame";
    EXPECT_TRUE(tooltips_hidden()) << "no tooltip covers the window while its menu is open";
    // A disabled row runs nothing and leaves the menu open.
    act([](Workspace& w, WorkspaceCx& cx) { w.run_menu_row(cx, 4); });
    ASSERT_TRUE(ws().menu);
    act([](Workspace& w, WorkspaceCx& cx) { w.run_menu_row(cx, 2); });
    EXPECT_FALSE(ws().menu);
    EXPECT_EQ(ws().active_tab, 2u);
    draw();
    EXPECT_FALSE(tooltips_hidden());

    // A tab closed from elsewhere: the row would name another tab, so the menu only closes.
    open();
    act([](Workspace& w, WorkspaceCx& cx) {
        w.close_tab(cx, 0);
        w.run_menu_row(cx, 0);
    });
    EXPECT_FALSE(ws().menu);
    EXPECT_EQ(ws().active_tab, 1u);

    // Enter with "Reopen closed tab" chosen and nothing to reopen: a redraw only.
    act([](Workspace& w, WorkspaceCx& cx) {
        w.closed_tabs.clear();
        w.open_menu_at(cx, w.window_menu_rows(false, false), { 5, 5 });
        w.menu->highlighted = 0;
        w.confirm_menu(cx);
    });
    EXPECT_TRUE(ws().menu);
    EXPECT_EQ(ws().tabs.size(), 2u);

    // The window losing the activation ends the menu.
    window().set_active(true);
    act([](Workspace& w, WorkspaceCx& cx) { w.open_menu_at(cx, w.window_menu_rows(false, false), { 5, 5 }); });
    draw();
    ASSERT_TRUE(ws().menu);
    window().set_active(false);
    draw();
    EXPECT_FALSE(ws().menu);
}

TEST(MenuGroups, RowsOfOneGroupStandTogetherAndKnownCommandsShowTheirKeys)
{
    using C = WorkspaceCommand;
    EXPECT_EQ(command_menu_group({ C::ChangeWindow { C::WindowState::Minimize } }),
        command_menu_group({ C::ChangeWindow { C::WindowState::Close } }));
    EXPECT_NE(command_menu_group({ C::ReopenClosedTab {} }), command_menu_group({ C::ChangeWindow {} }));
    EXPECT_NE(command_menu_group({ C::ChangeWindow {} }), command_menu_group({ C::OpenSettings {} }));
    EXPECT_EQ(command_menu_group({ C::GoToFolder {} }), command_menu_group({ C::OpenWorkspaces {} }));
    gui::test::TestApp app;
    (void)init_settings_store(app, std::nullopt);
    EXPECT_EQ(command_shortcut_hint(app, "reopen_closed_tab"), "Ctrl+Shift+T");
    EXPECT_EQ(command_shortcut_hint(app, "no_such_command"), std::nullopt);
    update_settings(app, [](Settings& s) { s.shortcuts["reopen_closed_tab"] = { "alt-r" }; });
    EXPECT_EQ(command_shortcut_hint(app, "reopen_closed_tab"), "Alt+R");
    update_settings(app, [](Settings& s) { s.shortcuts["reopen_closed_tab"] = {}; });
    EXPECT_EQ(command_shortcut_hint(app, "reopen_closed_tab"), std::nullopt);
}

TEST_F(TabStrip, PageButtonsShowAPageHereOrBehindTheCurrentTabOrFlashTheTabShowingIt)
{
    draw();
    auto const press_with = [&](gui::MouseButton button, std::string_view name, gui::Modifiers mods) {
        gui::Point const at = bounds_of(name).center();
        window().dispatch_input(gui::MouseMoveEvent { at, mods, std::nullopt });
        window().dispatch_input(gui::MouseDownEvent { button, at, mods, 1 });
        window().dispatch_input(gui::MouseUpEvent { button, at, mods, 1 });
        app.run_until_parked();
        draw();
    };
    gui::Modifiers const none;
    gui::Modifiers const ctrl { .ctrl = true };
    gui::Modifiers const ctrl_shift { .ctrl = true, .shift = true };
    auto const settings_tab = [&]() -> std::optional<size_t> {
        if (!ws().settings_page)
            return std::nullopt;
        auto const found = ws().find_pane(ws().settings_page->origin.host_pane);
        return found ? std::optional<size_t>(found->first) : std::nullopt;
    };

    // Ctrl+click with no tab showing Settings: a tab behind the current one shows it.
    press_with(gui::MouseButton::Left, "open-settings", ctrl);
    ASSERT_EQ(ws().tabs.size(), 2u);
    EXPECT_EQ(ws().active_tab, 0u);
    EXPECT_EQ(settings_tab(), 1u);
    EXPECT_FALSE(ws().tab_flash);
    // Again: that tab flashes instead, anew the second time, and the current tab stays.
    press_with(gui::MouseButton::Left, "open-settings", ctrl);
    ASSERT_TRUE(ws().tab_flash);
    EXPECT_EQ(ws().tab_flash->tab, ws().tabs[1].id);
    EXPECT_EQ(ws().tab_flash->count, 0u);
    press_with(gui::MouseButton::Left, "open-settings", ctrl);
    EXPECT_EQ(ws().tab_flash->count, 1u);
    EXPECT_EQ(ws().tabs.size(), 2u);
    EXPECT_EQ(ws().active_tab, 0u);
    // With Shift as well, the tab comes to the front; a plain click on the button then puts the
    // page away.
    press_with(gui::MouseButton::Left, "open-settings", ctrl_shift);
    EXPECT_EQ(ws().active_tab, 1u);
    press_with(gui::MouseButton::Left, "open-settings", none);
    EXPECT_EQ(settings_tab(), std::nullopt);

    // The middle button on Home: a Home page in a tab behind the current one; with Ctrl another
    // one, in front.
    act([](Workspace& w, WorkspaceCx& cx) { w.activate_tab(cx, 0); });
    draw();
    size_t const before = ws().tabs.size();
    press_with(gui::MouseButton::Middle, "open-home", none);
    ASSERT_EQ(ws().tabs.size(), before + 1);
    EXPECT_EQ(ws().active_tab, 0u);
    press_with(gui::MouseButton::Middle, "open-home", ctrl);
    ASSERT_EQ(ws().tabs.size(), before + 2);
    EXPECT_EQ(ws().active_tab, ws().tabs.size() - 1);
    EXPECT_EQ(ws().home_pages.size(), 2u);
    expect_invariants("after the page buttons");
}

} // namespace
} // namespace vumo::app
