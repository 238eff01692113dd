// The pane's entity as it stands before its own features: places compared by their lookup keys
// for the window and exactly for the pane's history, navigation with its history and events, the
// pane's walk through its own history and its page steps.

#include "app/explorer/explorer.h"

#include "app/explorer/location.h"
#include "gui/test/test_app.h"
#include "platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vumo::app {
namespace {

TEST(Location, TheWindowFoldsLetterCaseWhereThePaneHistoryDoesNot)
{
    struct {
        char const* a;
        char const* b;
        bool window;
        bool history;
    } const cases[] = {
        { "C:\\Docs", "c:\\docs", true, false },
        { "C:\\Docs", "C:/Docs/", true, true },
        { "C:\\Docs", "C:\\Docs2", false, false },
        { "\\\\server\\share\\x", "//SERVER/share/x", true, false },
        { "sftp://alice@host/dir", "sftp://alice@HOST:22/dir", true, false },
        { "C:\\", "c:\\", true, false },
        // A drive letter alone names the folder current on that drive, not its root.
        { "C:\\", "c:", false, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(same_place(c.a, c.b), c.window);
        EXPECT_EQ(core::same_place(core::HistoryLocation::folder(c.a), core::HistoryLocation::folder(c.b)), c.history);
    }
}

TEST(Location, LabelsNameTheLastComponentOrTheWholePlace)
{
    struct {
        char const* text;
        char const* label;
    } const cases[] = {
        { "C:\\Users\\Bob", "Bob" },
        { "C:\\", "C:\\" },
        { "\\\\server\\share", "share" },
        { "sftp://alice@host/home/alice", "alice" },
        { "sftp://host", "host" },
        { "D:\\", "D:\\" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(location_label(c.text), c.label);
    }
    EXPECT_TRUE(Location::of("https://server/dav").remote);
    EXPECT_FALSE(Location::of("C:\\https").remote);
}

TEST(Location, ANewTabStartsInTheUsersFolderElseOnDriveC)
{
    {
        vumo::test::EnvVarGuard profile("USERPROFILE", "C:\\Users\\Ann");
        EXPECT_EQ(home_folder_location(), Location::local("C:\\Users\\Ann"));
    }
    vumo::test::EnvVarGuard unset("USERPROFILE", std::nullopt);
    EXPECT_EQ(home_folder_location(), Location::local("C:\\"));
}

// An Explorer with the events it sends, in order, each as its variant's number.
class ExplorerOps : public ::testing::Test {
protected:
    ExplorerOps()
    {
        pane = app.make<Explorer>([](ExplorerCx&) {
            return new_explorer(Location::local("C:\\a"), PaneOptions {}, {}, nullptr, nullptr);
        });
        subscription = app.subscribe<ExplorerEvent>(pane,
            [this](gui::Entity<Explorer> const&, ExplorerEvent const& event, gui::App&) { events.push_back(event); });
    }

    template<class F> auto run(F f)
    {
        events.clear();
        auto result = pane.update(app, [&](Explorer& x, ExplorerCx& cx) { return f(x, cx); });
        app.run_until_parked();
        return result;
    }
    void go(std::string text, std::vector<std::string> names = {})
    {
        run([&](Explorer& x, ExplorerCx& cx) {
            go_to_location(x, cx, Location::of(text), names);
            return 0;
        });
    }
    std::vector<size_t> kinds() const
    {
        std::vector<size_t> out;
        for (auto const& event : events)
            out.push_back(event.value.index());
        return out;
    }
    Explorer const& state() const { return pane.read(app); }
    std::vector<std::string> back_list() const
    {
        std::vector<std::string> out;
        for (auto const& place : state().history.back)
            out.push_back(place.is_folder() ? place.path() : "special " + std::to_string(place.special_kind()));
        return out;
    }

    gui::test::TestApp app;
    gui::Entity<Explorer> pane;
    gui::Subscription subscription;
    std::vector<ExplorerEvent> events;
};

constexpr size_t navigated = 13;
constexpr size_t show_page = 14;
constexpr size_t left_page = 15;

TEST_F(ExplorerOps, GoingSomewhereIsAStepOfItsHistoryThatTheWindowRecords)
{
    go("C:\\b");
    EXPECT_EQ(state().folder, Location::local("C:\\b"));
    EXPECT_EQ(back_list(), (std::vector<std::string> { "C:\\a" }));
    ASSERT_EQ(kinds(), (std::vector<size_t> { navigated }));
    auto const& step = std::get<ExplorerEvent::Navigated>(events[0].value);
    EXPECT_TRUE(step.push);
    EXPECT_EQ(step.change.kind, core::HistoryAction::Kind::Navigate);

    // The place shown: no step; a name to reveal there is selected.
    go("C:\\b\\", { "file.txt" });
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(state().selection, (std::vector<std::string> { "file.txt" }));
    go("C:\\b");
    EXPECT_EQ(state().selection, (std::vector<std::string> { "file.txt" })) << "an empty reveal keeps the selection";

    // A remote address in its canonical form; one that does not parse goes nowhere.
    go("sftp://Bob@Server:22/home");
    EXPECT_EQ(state().folder, (Location { "sftp://Bob@server/home", true }));
    go("sftp://");
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(state().folder->text, "sftp://Bob@server/home");
}

TEST_F(ExplorerOps, WalksItsOwnHistoryUnlessPinned)
{
    go("C:\\b");
    go("C:\\c");
    // The window's timeline walks one step at a time; the pane's own controls jump.
    EXPECT_FALSE(run([](Explorer& x, ExplorerCx& cx) {
        return step_own_history(x, cx, HistoryDirection::Back, 2, StepOrigin::Timeline);
    }));
    EXPECT_TRUE(run([](Explorer& x, ExplorerCx& cx) {
        return step_own_history(x, cx, HistoryDirection::Back, 2, StepOrigin::Pane);
    }));
    EXPECT_EQ(state().folder->text, "C:\\a");
    ASSERT_EQ(kinds(), (std::vector<size_t> { navigated }));
    auto const& jump = std::get<ExplorerEvent::Navigated>(events[0].value);
    EXPECT_FALSE(jump.push);
    EXPECT_EQ(jump.change.kind, core::HistoryAction::Kind::Jump);
    EXPECT_EQ(jump.change.steps, 2u);
    EXPECT_TRUE(jump.change.to_back);

    EXPECT_TRUE(run([](Explorer& x, ExplorerCx& cx) {
        return step_own_history(x, cx, HistoryDirection::Forward, 1, StepOrigin::Timeline);
    }));
    EXPECT_EQ(state().folder->text, "C:\\b");
    EXPECT_EQ(std::get<ExplorerEvent::Navigated>(events[0].value).change.kind, core::HistoryAction::Kind::Forward);

    run([](Explorer& x, ExplorerCx& cx) {
        set_pinned_tab(x, cx, true);
        return 0;
    });
    EXPECT_FALSE(run([](Explorer& x, ExplorerCx& cx) {
        return step_own_history(x, cx, HistoryDirection::Back, 1, StepOrigin::Pane);
    }));
    EXPECT_FALSE(history_button_enabled(state(), HistoryDirection::Back));
}

TEST_F(ExplorerOps, PageStepsGoIntoItsHistoryAndBackOutAsPageEvents)
{
    struct {
        char const* name;
        SpecialPage page;
        bool fresh;
        bool answer;
        std::vector<std::string> back;
    } const cases[] = {
        { "a step to Home", SpecialPage::Home, false, true, { "C:\\a" } },
        { "Home again", SpecialPage::Home, false, false, { "C:\\a" } },
        { "the recycle bin", SpecialPage::RecycleBin, false, true, { "C:\\a", "special 1" } },
        { "Home with a fresh history", SpecialPage::Home, true, false, {} },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run([&](Explorer& x, ExplorerCx& cx) { return take_special_page_step(x, cx, c.page, c.fresh); }),
            c.answer);
        EXPECT_EQ(state().special_page, c.page);
        EXPECT_EQ(back_list(), c.back);
    }

    // From Home to a folder: the pane leaves its page, and Back shows the page again.
    go("C:\\d");
    EXPECT_EQ(kinds(), (std::vector<size_t> { left_page, navigated }));
    EXPECT_EQ(state().special_page, SpecialPage::None);
    EXPECT_EQ(state().folder->text, "C:\\d");
    run([](Explorer& x, ExplorerCx& cx) {
        return step_own_history(x, cx, HistoryDirection::Back, 1, StepOrigin::Timeline);
    });
    ASSERT_EQ(kinds(), (std::vector<size_t> { show_page }));
    EXPECT_FALSE(std::get<ExplorerEvent::ShowPage>(events[0].value).recycle_bin);
    EXPECT_EQ(state().special_page, SpecialPage::Home);
    EXPECT_EQ(pane_display_name(state()), "Home");
}

TEST_F(ExplorerOps, SelectsAndReloadsOnlyTheFolderItShows)
{
    run([](Explorer& x, ExplorerCx& cx) {
        select_names_in(x, cx, "C:\\other", { "x" });
        take_selection_from(x, cx, "C:\\other", { "y" });
        reload_if_showing(x, cx, "C:\\other");
        return 0;
    });
    EXPECT_TRUE(state().selection.empty());
    EXPECT_TRUE(state().calls.calls.empty());
    run([](Explorer& x, ExplorerCx& cx) {
        select_names_in(x, cx, "C:/a/", { "x" });
        reload_if_showing(x, cx, "C:\\a");
        return 0;
    });
    EXPECT_EQ(state().selection, (std::vector<std::string> { "x" }));
    EXPECT_EQ(state().calls.calls, (std::vector<std::string> { "reload C:\\a" }));
}

} // namespace
} // namespace vumo::app
