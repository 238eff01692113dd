#include "platform/windows/quick_access.h"

#include "platform/testing/log_capture.h"

#include <gtest/gtest.h>

using namespace vumo;

namespace {

struct Item {
    bool folder = true;
    bool stream = false;
    std::optional<bool> pinned;
    std::optional<std::string> path;
};

std::optional<std::vector<std::string>> run(std::vector<Item> const& items, int* paths_read = nullptr)
{
    size_t next = 0;
    return pinned_folders_from([&]() -> std::optional<QuickAccessItem> {
        if (next == items.size())
            return std::nullopt;
        Item const& item = items[next++];
        return QuickAccessItem {
            .folder = item.folder,
            .stream = item.stream,
            .pinned = [&item] { return item.pinned; },
            .path =
                [&item, paths_read] {
                    if (paths_read)
                        ++*paths_read;
                    return item.path;
                },
        };
    });
}

using Folders = std::optional<std::vector<std::string>>;

} // namespace

TEST(QuickAccess, PinnedFileSystemFoldersInShellOrder)
{
    struct {
        char const* name;
        std::vector<Item> items;
        Folders expect;
    } const cases[] = {
        { "pinned and recent",
            { { .pinned = true, .path = "C:\\Work" }, { .pinned = false, .path = "C:\\Recent" },
                { .pinned = true, .path = "D:\\Photos" } },
            std::vector<std::string> { "C:\\Work", "D:\\Photos" } },
        { "empty Quick Access", {}, std::vector<std::string> {} },
        { "nothing carries the property", { { .path = "C:\\A" }, { .path = "C:\\B" } }, std::nullopt },
        { "only unpinned items", { { .pinned = false, .path = "C:\\A" } }, std::vector<std::string> {} },
        { "a library has no path", { { .pinned = true }, { .pinned = true, .path = "" } },
            std::vector<std::string> {} },
        { "files and compressed folders are left out",
            { { .folder = false, .pinned = true, .path = "C:\\a.txt" },
                { .stream = true, .pinned = true, .path = "C:\\a.zip" } },
            std::nullopt },
        { "duplicates stay", { { .pinned = true, .path = "C:\\A" }, { .pinned = true, .path = "C:\\A" } },
            std::vector<std::string> { "C:\\A", "C:\\A" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.items), c.expect);
    }
}

TEST(QuickAccess, ReadsPathsOfPinnedFoldersOnly)
{
    int paths_read = 0;
    (void)run({ { .pinned = false, .path = "C:\\A" }, { .pinned = std::nullopt, .path = "C:\\B" },
                  { .pinned = true, .path = "C:\\C" } },
        &paths_read);
    EXPECT_EQ(paths_read, 1);
}

// Wine has no pinned-folder property and no Quick Access folder: the answer is unknown.
TEST(QuickAccess, UnknownWithoutTheShellFacility)
{
    test::LogCapture capture("debug");
    EXPECT_EQ(quick_access_pinned_folders(), std::nullopt);
    EXPECT_EQ(quick_access_pinned_folders(), std::nullopt);
    auto const lines = capture.starting_with("no System.Home.IsPinned property: ");
    EXPECT_TRUE(lines.empty() || lines.size() == 2u);
}
