#include "core/model/history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vumo::core {
namespace {

HistoryLocation folder(std::string path) { return HistoryLocation::folder(std::move(path)); }

std::vector<HistoryLocation> folders(std::vector<std::string> const& paths)
{
    std::vector<HistoryLocation> out;
    for (auto const& path : paths)
        out.push_back(folder(path));
    return out;
}

TEST(NavHistory, SamePlaceComparesPathComponents)
{
    struct {
        char const* a;
        char const* b;
        bool same;
    } const cases[] = {
        { "C:\\a\\", "C:\\a", true }, { "C:/a/b", "C:\\a\\b", true }, { "C:\\\\a\\\\b\\\\", "C:\\a\\b", true },
        { "C:\\.\\a\\.", "C:\\a", true }, { "\\\\server\\share\\x", "//server/share/x", true },
        { "C:\\a", "C:\\A", false }, // letters compare exactly
        { "c:\\a", "C:\\a", false }, { "C:\\a\\..", "C:\\", false }, // nothing is resolved
        { "C:\\a", "C:\\a\\b", false }, { "C:a", "C:\\a", false }, // drive-relative against rooted
        { "C:", "C:\\", false }, { "\\a", "a", false }, { "\\\\server\\share", "\\server\\share", false },
        { "\\\\?\\C:\\a", "C:\\a", false },
        { "\\\\?\\C:\\a/b", "\\\\?\\C:\\a\\b", false }, // a verbatim path separates by "\" only
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        EXPECT_EQ(same_place(folder(c.a), folder(c.b)), c.same);
        EXPECT_EQ(same_place(folder(c.b), folder(c.a)), c.same);
    }
    EXPECT_TRUE(same_place(HistoryLocation::special(3), HistoryLocation::special(3)));
    EXPECT_FALSE(same_place(HistoryLocation::special(3), HistoryLocation::special(4)));
    EXPECT_FALSE(same_place(HistoryLocation::special(0), folder("")));
}

TEST(NavHistory, BackKeepsTheNewest256Places)
{
    NavHistory history;
    std::optional<HistoryLocation> current;
    for (int i = 0; i < 301; ++i) {
        auto target = folder("C:\\f" + std::to_string(i));
        record_navigation(history, HistoryAction::navigate(target), current);
        current = target;
    }
    // The first navigation had no place to leave; 300 were left behind, the oldest 44 forgotten.
    ASSERT_EQ(history.back.size(), max_back_places);
    EXPECT_EQ(history.back.front(), folder("C:\\f44"));
    EXPECT_EQ(history.back.back(), folder("C:\\f299"));
}

TEST(NavHistory, NavigatingToTheShownPlaceRecordsNothing)
{
    NavHistory history { folders({ "C:\\x" }), folders({ "C:\\z" }) };
    auto const before = history.back;
    record_navigation(history, HistoryAction::navigate(folder("C:\\a")), folder("C:\\a\\"));
    record_navigation(history, HistoryAction::navigate(folder("C:\\a")), std::nullopt);
    record_navigation(history, HistoryAction::untracked(), folder("C:\\q"));
    EXPECT_EQ(history.back, before);
    EXPECT_EQ(history.forward, folders({ "C:\\z" }));
}

TEST(NavHistory, BackAndForwardMoveOnePlaceBetweenTheLists)
{
    NavHistory history { folders({ "A", "B" }), {} };
    record_navigation(history, HistoryAction::go_back(), folder("C"));
    EXPECT_EQ(history.back, folders({ "A" }));
    EXPECT_EQ(history.forward, folders({ "C" }));

    record_navigation(history, HistoryAction::go_forward(), folder("B"));
    EXPECT_EQ(history.back, folders({ "A", "B" }));
    EXPECT_TRUE(history.forward.empty());

    record_navigation(history, HistoryAction::go_back(), folder("C"));
    record_navigation(history, HistoryAction::navigate(folder("D")), folder("B"));
    EXPECT_EQ(history.back, folders({ "A", "B" }));
    EXPECT_TRUE(history.forward.empty()); // a new place ends the way forward

    // Nothing to go back to: nothing is removed, yet the place shown is remembered.
    NavHistory empty;
    record_navigation(empty, HistoryAction::go_back(), folder("C"));
    EXPECT_TRUE(empty.back.empty());
    EXPECT_EQ(empty.forward, folders({ "C" }));

    // A pane that showed nothing yet leaves nothing behind.
    NavHistory fresh { folders({ "A" }), {} };
    record_navigation(fresh, HistoryAction::go_back(), std::nullopt);
    EXPECT_TRUE(fresh.back.empty());
    EXPECT_TRUE(fresh.forward.empty());
}

TEST(NavHistory, JumpKeepsThePassedPlacesInTheOtherList)
{
    struct {
        char const* what;
        HistoryAction action;
        NavHistory before;
        NavHistory after;
    } const cases[] = {
        { "back over three", HistoryAction::jump_back(3), { folders({ "X", "A", "B", "C" }), folders({ "F" }) },
            { folders({ "X" }), folders({ "F", "D", "C", "B" }) } },
        { "back by one is back", HistoryAction::jump_back(1), { folders({ "A", "B" }), {} },
            { folders({ "A" }), folders({ "D" }) } },
        { "back by more than the list holds", HistoryAction::jump_back(9), { folders({ "A", "B" }), {} },
            { {}, folders({ "D", "B" }) } },
        { "forward over two", HistoryAction::jump_forward(2), { folders({ "X" }), folders({ "Z", "B", "A" }) },
            { folders({ "X", "D", "A" }), folders({ "Z" }) } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto history = c.before;
        record_navigation(history, c.action, folder("D"));
        EXPECT_EQ(history.back, c.after.back);
        EXPECT_EQ(history.forward, c.after.forward);
    }

    NavHistory by_back { folders({ "A", "B" }), {} };
    NavHistory by_jump = by_back;
    record_navigation(by_back, HistoryAction::go_back(), folder("D"));
    record_navigation(by_jump, HistoryAction::jump_back(1), folder("D"));
    EXPECT_EQ(by_back.back, by_jump.back);
    EXPECT_EQ(by_back.forward, by_jump.forward);
}

} // namespace
} // namespace vumo::core
