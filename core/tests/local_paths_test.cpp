#include "core/fs/local_paths.h"

#include <gtest/gtest.h>

using namespace vumo::core;

TEST(LocalPaths, VolumeKeys)
{
    struct Case {
        char const* path;
        char const* key;
    } const cases[] = {
        { "C:\\Data", "c:" },
        { "c:\\other\\folder", "c:" },
        { "C:", "c:" },
        { "\\\\Server\\Share\\dir", "\\\\server\\share" },
        { "//Server/Share/dir", "//server/share" },
        { "\\\\?\\C:\\Long\\Path", "\\\\?\\c:" },
        { "\\\\?\\UNC\\Server\\Share\\x", "\\\\?\\unc\\server\\share" },
        { "\\\\?\\Volume{ABC}\\x", "\\\\?\\volume{abc}" },
        { "\\\\.\\PIPE\\x", "\\\\.\\pipe" },
        { "\\rooted", "\\" },
        { "relative\\x", "relative" },
        { ".\\x", "." },
        { "..\\x", ".." },
        { "", "" },
        { "\xC3\x84RGER\\x", "\xC3\xA4rger" },
        // Two separators without a share are no UNC prefix: the root separator is the key.
        { "\\\\server", "\\" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(volume_key(c.path), c.key);
    }
}

TEST(LocalPaths, SearchPatterns)
{
    struct Case {
        char const* path;
        char const* pattern;
    } const cases[] = {
        { "C:\\Data", "C:\\Data\\*" },
        { "C:\\Data\\", "C:\\Data\\*" },
        { "C:/Data/", "C:/Data/*" },
        { "C:\\", "C:\\*" },
        { "C:", "C:*" },
        { "\\\\server\\share", "\\\\server\\share\\*" },
        { "", "*" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(search_pattern(c.path), c.pattern);
    }
}

TEST(LocalPaths, ComponentsAndParents)
{
    struct Case {
        char const* path;
        char const* last;
        char const* parent;
    } const cases[] = {
        { "C:\\a\\b", "b", "C:\\a" },
        { "C:\\a", "a", "C:\\" },
        { "C:\\", "", "C:\\" },
        { "C:", "", "C:" },
        { "\\\\server\\share", "", "\\\\server\\share" },
        { "\\\\server\\share\\x", "x", "\\\\server\\share\\" },
        { "\\\\?\\C:\\x\\y", "y", "\\\\?\\C:\\x" },
        { "name", "name", "" },
        { "C:\\a\\", "", "C:\\a" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(last_component(c.path), c.last);
        EXPECT_EQ(parent_folder(c.path), c.parent);
    }
}

TEST(LocalPaths, LinkTargets)
{
    struct Case {
        char const* substitute;
        char const* link;
        char const* target;
    } const cases[] = {
        { "..\\target", "C:\\a\\b\\link", "C:\\a\\b\\..\\target" },
        { "sibling", "C:\\a\\link", "C:\\a\\sibling" },
        { "\\??\\D:\\data", "C:\\j", "D:\\data" },
        { "\\\\?\\D:\\data", "C:\\j", "D:\\data" },
        { "\\??\\UNC\\server\\share\\x", "C:\\j", "\\\\server\\share\\x" },
        { "D:x", "C:\\a\\link", "D:x" },
        { "C:\\absolute", "D:\\link", "C:\\absolute" },
        { "\\rooted", "D:\\dir\\link", "\\rooted" },
        { "\\??\\Volume{0b1f}\\", "C:\\mnt", "\\\\?\\Volume{0b1f}\\" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.substitute);
        EXPECT_EQ(link_target_text(c.substitute, c.link), c.target);
    }
}
