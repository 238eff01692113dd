#include "app/settings/settings_lists.h"

#include <gtest/gtest.h>

using namespace vumo::app;

namespace {

std::vector<Path> folders(char prefix, int count)
{
    std::vector<Path> out;
    for (int i = 0; i < count; ++i)
        out.push_back(std::string(1, prefix) + std::to_string(i));
    return out;
}

} // namespace

TEST(SettingsLists, PinnedFoldersMoveWithinAndBetweenTheTwoLists)
{
    std::vector<QuickAccessEntry> const quick_access {
        { "Q0", true, true },
        { "file.txt", false, true },
        { "Q1", true, false },
        { "Q2", true, true },
    };
    struct {
        char const* name;
        std::optional<std::vector<Path>> favorites;
        std::vector<Path> pinned;
        PinList from;
        size_t index;
        PinList to;
        size_t target;
        std::vector<Path> favorites_after;
        std::vector<Path> pinned_after;
    } const cases[] = {
        { "first change stores Quick Access's pinned folders", std::nullopt, { "P0" }, PinList::Favorites, 1,
            PinList::Favorites, 0, { "Q2", "Q0" }, { "P0" } },
        { "to pinned, target clamped", std::vector<Path> { "F0", "F1" }, { "P0" }, PinList::Favorites, 0,
            PinList::Pinned, 9, { "F1" }, { "P0", "F0" } },
        { "into favorites with room", std::vector<Path> { "F0" }, { "P0", "P1" }, PinList::Pinned, 1,
            PinList::Favorites, 0, { "P1", "F0" }, { "P0" } },
        { "into full favorites swaps", folders('F', 12), { "P0", "P1", "P2" }, PinList::Pinned, 1, PinList::Favorites,
            20,
            [] {
                auto f = folders('F', 12);
                f.back() = "P1";
                return f;
            }(),
            { "P0", "F11", "P2" } },
        { "index out of range", std::nullopt, { "P0" }, PinList::Pinned, 5, PinList::Favorites, 0, {}, { "P0" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings = default_settings();
        settings.favorites = c.favorites;
        settings.pinned = c.pinned;
        move_pinned_folder(settings, quick_access, c.from, c.index, c.to, c.target);
        EXPECT_EQ(settings.favorites.value_or(std::vector<Path> {}), c.favorites_after);
        EXPECT_EQ(settings.pinned, c.pinned_after);
    }
}

TEST(SettingsLists, RebuiltSessionWindowsKeepTheUnknownMembersOfTheWindowsTheyReplace)
{
    auto tab = [](std::vector<Path> panes, char const* extra) {
        SessionTab t;
        t.panes = std::move(panes);
        if (extra)
            t.rest.insert(extra, true);
        return t;
    };
    Settings settings = default_settings();
    SessionWindow first;
    first.session.tabs = { tab({ "C:\\a" }, "tab_a"), tab({ "C:\\b" }, "tab_b") };
    first.session.rest.insert("window_first", 1);
    first.place = WindowPlace {};
    first.place->rest.insert("place_first", 1);
    SessionWindow second;
    second.session.tabs = { tab({ "C:\\a" }, "tab_a2") };
    second.session.rest.insert("window_second", 2);
    settings.session_windows = { first, second };

    SessionWindow rebuilt_one;
    rebuilt_one.session.tabs = { tab({ "C:\\b" }, nullptr), tab({ "C:\\new" }, nullptr) };
    rebuilt_one.place = WindowPlace {};
    SessionWindow rebuilt_two;
    rebuilt_two.session.tabs = { tab({ "C:\\a" }, nullptr) };
    replace_session_windows(settings, { rebuilt_one, rebuilt_two });

    ASSERT_EQ(settings.session_windows.size(), 2u);
    auto const& one = settings.session_windows[0];
    EXPECT_TRUE(one.session.rest.contains("window_first"));
    EXPECT_TRUE(one.place->rest.contains("place_first"));
    EXPECT_TRUE(one.session.tabs[0].rest.contains("tab_b"));
    EXPECT_TRUE(one.session.tabs[1].rest.empty());
    // The first old window is taken: the second rebuilt one pairs with the next that matches.
    auto const& two = settings.session_windows[1];
    EXPECT_TRUE(two.session.rest.contains("window_second"));
    EXPECT_TRUE(two.session.tabs[0].rest.contains("tab_a2"));
}
