#include "core/watch/watch_paths.h"

#include <gtest/gtest.h>

using namespace vumo::core;

TEST(WatchPaths, JoinAReportedName)
{
    struct Case {
        char const* folder;
        char const* name;
        char const* joined;
    } const cases[] = {
        { "C:\\w", "a.txt", "C:\\w\\a.txt" },
        { "C:\\w\\", "a.txt", "C:\\w\\a.txt" },
        { "C:\\", "a.txt", "C:\\a.txt" },
        { "C:", "a.txt", "C:a.txt" },
        { "\\\\server\\share", "x", "\\\\server\\share\\x" },
        { "C:/w/", "a", "C:/w/a" },
        { "", "a", "a" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.joined);
        EXPECT_EQ(join_child_path(c.folder, c.name), c.joined);
    }
}

TEST(WatchPaths, FinalComponentAndDirectChildren)
{
    struct Case {
        char const* folder;
        char const* path;
        std::optional<std::string_view> final_name;
        std::optional<std::string_view> child_name;
    } const cases[] = {
        { "C:\\w", "C:\\w\\a.txt", "a.txt", "a.txt" },
        { "C:\\w\\", "C:/w//a.txt", "a.txt", "a.txt" },
        { "C:\\w", "C:\\w\\.\\a.txt", "a.txt", "a.txt" },
        { "C:\\w", "C:\\w\\sub\\a.txt", "a.txt", std::nullopt },
        { "C:\\w", "C:\\other\\a.txt", "a.txt", std::nullopt },
        { "C:\\w", "D:\\w\\a.txt", "a.txt", std::nullopt },
        { "C:\\w", "C:w\\a.txt", "a.txt", std::nullopt }, // drive-relative: no root
        { "C:\\w", "C:\\w", "w", std::nullopt },
        { "C:\\w", "C:\\w\\", "w", std::nullopt },
        { "C:\\", "C:\\", std::nullopt, std::nullopt },
        { "C:\\w", "C:\\w\\..", std::nullopt, std::nullopt },
        { "C:\\", "C:\\a", "a", "a" },
        { "\\\\server\\share", "\\\\server\\share\\x", "x", "x" },
        { "\\\\?\\C:\\w", "\\\\?\\C:\\w\\a/b", "a/b", "a/b" }, // verbatim: "/" is part of the name
        { "", "", std::nullopt, std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.folder << " | " << c.path);
        EXPECT_EQ(final_component(c.path), c.final_name);
        EXPECT_EQ(direct_child_name(c.folder, c.path), c.child_name);
    }
}

TEST(WatchPaths, LossyTextReplacesEachLoneSurrogateOnce)
{
    EXPECT_EQ(lossy_text("a\xED\xA0\x80z"), "a\xEF\xBF\xBDz");
    EXPECT_EQ(lossy_text("\xE6\x97\xA5"), "\xE6\x97\xA5");
}

TEST(WatchPaths, ExtendedLengthFormForOpening)
{
    struct Case {
        char const* path;
        char const* opened;
    } const cases[] = {
        { "C:\\a\\b", "\\\\?\\C:\\a\\b" },
        { "C:\\", "\\\\?\\C:\\" },
        { "c:/a/./b/../c/", "\\\\?\\c:\\a\\c" },
        { "C:\\..\\a", "\\\\?\\C:\\a" },
        { "\\\\server\\share\\x", "\\\\?\\UNC\\server\\share\\x" },
        { "\\\\server\\share", "\\\\?\\UNC\\server\\share\\" },
        { "\\\\?\\C:\\a\\..\\b", "\\\\?\\C:\\a\\..\\b" },
        { "\\\\.\\PhysicalDrive0", "\\\\.\\PhysicalDrive0" },
        { "C:a", "C:a" },
        { "relative\\x", "relative\\x" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(extended_length_path(c.path), c.opened);
    }
}
