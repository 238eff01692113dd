#include "platform/data_folders.h"

#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <windows.h>

using namespace vumo;

namespace {

void make_folder(std::string const& path) { ASSERT_TRUE(CreateDirectoryW(to_wide_nul(path).c_str(), nullptr)); }

bool exists(std::string const& path)
{
    return GetFileAttributesW(to_wide_nul(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// An executable that is never run: only its folder matters.
std::function<std::string()> executable_in(test::TempDir const& dir)
{
    return [path = dir.join("vumo.exe")] { return path; };
}

} // namespace

TEST(DataFolders, PortableModeFromWhatLiesBesideTheExecutable)
{
    struct Case {
        char const* name;
        std::vector<char const*> folders;
        std::vector<char const*> files;
        bool portable;
    } const cases[] = {
        { "folder data", { "data" }, {}, true },
        { "file portable.txt, no data folder yet", {}, { "portable.txt" }, true },
        { "file portable", {}, { "portable" }, true },
        { "file data and file portable", {}, { "data", "portable" }, true },
        { "folders named like the marker files", { "portable", "portable.txt" }, {}, false },
        { "file data", {}, { "data" }, false },
        { "other names", { "Data.old" }, { "portable.txt.bak", "portable.md" }, false },
        { "nothing", {}, {}, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        for (auto const* folder : c.folders)
            make_folder(dir.join(folder));
        for (auto const* file : c.files)
            dir.write_file(file, "");
        auto const expected = c.portable ? std::optional(dir.join("data")) : std::nullopt;
        EXPECT_EQ(portable_data_dir_for(dir.join("vumo.exe")), expected);
    }
    EXPECT_EQ(portable_data_dir_for(""), std::nullopt);
    EXPECT_EQ(portable_data_dir_for("vumo.exe"), std::nullopt);
}

TEST(DataFolders, PortableModeIsDecidedOnce)
{
    test::TempDir plain;
    DataFolders off(executable_in(plain));
    EXPECT_EQ(off.portable_data_dir(), std::nullopt);
    plain.write_file("portable.txt", "");
    EXPECT_EQ(off.portable_data_dir(), std::nullopt);

    test::TempDir portable;
    make_folder(portable.join("data"));
    DataFolders on(executable_in(portable));
    EXPECT_EQ(on.local_data_dir(), portable.join("data"));
    ASSERT_TRUE(RemoveDirectoryW(to_wide_nul(portable.join("data")).c_str()));
    EXPECT_EQ(on.portable_data_dir(), portable.join("data"));
}

TEST(DataFolders, FoldersFromTheEnvironment)
{
    test::TempDir dir;
    DataFolders folders(executable_in(dir));
    {
        test::EnvVarGuard local("LOCALAPPDATA", std::nullopt);
        test::EnvVarGuard roaming("APPDATA", "C:\\Users\\Bob\\AppData\\Roaming");
        EXPECT_EQ(folders.local_data_dir(), std::nullopt);
        EXPECT_EQ(folders.thumbs_dir(), std::nullopt);
        EXPECT_EQ(folders.updates_dir(), std::nullopt);
        EXPECT_EQ(folders.menu_icons_path(), std::nullopt);
        EXPECT_EQ(folders.roaming_data_file("settings.json"), "C:\\Users\\Bob\\AppData\\Roaming\\Vumo\\settings.json");
    }
    {
        // Read again on every call, and taken as it stands (a trailing separator is not doubled).
        test::EnvVarGuard local("LOCALAPPDATA", "D:\\Local\\");
        test::EnvVarGuard roaming("APPDATA", std::nullopt);
        EXPECT_EQ(folders.local_data_dir(), "D:\\Local\\Vumo");
        EXPECT_EQ(folders.thumbs_dir(), "D:\\Local\\Vumo\\thumbs");
        EXPECT_EQ(folders.updates_dir(), "D:\\Local\\Vumo\\updates");
        EXPECT_EQ(folders.menu_icons_path(), "D:\\Local\\Vumo\\menu-icons.bin");
        EXPECT_EQ(folders.roaming_data_file("settings.json"), std::nullopt);
    }
}

TEST(DataFolders, PortableModeKeepsBothFoldersInOne)
{
    test::TempDir dir;
    dir.write_file("portable", "");
    DataFolders folders(executable_in(dir));
    test::EnvVarGuard local("LOCALAPPDATA", "D:\\Local");
    test::EnvVarGuard roaming("APPDATA", "D:\\Roaming");
    auto const data = dir.join("data");
    EXPECT_EQ(folders.local_data_dir(), data);
    EXPECT_EQ(folders.roaming_data_file("settings.json"), join_path(*folders.local_data_dir(), "settings.json"));
    EXPECT_EQ(folders.thumbs_dir(), data + "\\thumbs");
    EXPECT_EQ(folders.menu_icons_path(), data + "\\menu-icons.bin");
}

TEST(DataFolders, TheProcessFoldersFollowTheEnvironment)
{
    // The test program's folder holds no marker, so the process is not portable.
    ASSERT_EQ(portable_data_dir(), std::nullopt);
    test::EnvVarGuard local("LOCALAPPDATA", "D:\\L");
    test::EnvVarGuard roaming("APPDATA", "D:\\R");
    EXPECT_EQ(thumbs_dir(), "D:\\L\\Vumo\\thumbs");
    EXPECT_EQ(roaming_data_file("shelf.json"), "D:\\R\\Vumo\\shelf.json");
}

TEST(DataFolders, RemovesFolderTreesAndSkipsWhatIsHeld)
{
    test::TempDir dir;
    for (auto const* name : { "one", "two", "three" }) {
        dir.write_file(fmt::format("{}/a/b/deep.txt", name), "x");
        dir.write_file(fmt::format("{}/top.txt", name), "y");
    }
    auto const read_only = dir.join("three/a/locked.txt");
    dir.write_file("three/a/locked.txt", "z");
    ASSERT_TRUE(SetFileAttributesW(to_wide_nul(read_only).c_str(), FILE_ATTRIBUTE_READONLY));

    // Another program holds a file of the second folder open without letting it be deleted.
    HANDLE held = CreateFileW(to_wide_nul(dir.join("two/a/b/deep.txt")).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
        OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    remove_folder_trees({ dir.join("one"), dir.join("missing"), dir.join("two"), dir.join("three") + "\\" });
    CloseHandle(held);

    EXPECT_FALSE(exists(dir.join("one")));
    EXPECT_TRUE(exists(dir.join("two/a/b/deep.txt")));
    EXPECT_FALSE(exists(dir.join("three")));
    EXPECT_TRUE(exists(dir.path()));
}
