#include "core/index/build_folders.h"

#include <gtest/gtest.h>

namespace vumo::core::index {
namespace {

TEST(IndexBuildFolders, NamesAndProjectOutput)
{
    using Names = std::vector<std::string>;
    struct {
        char const* name;
        Names siblings;
        bool build;
    } const cases[] = {
        { "node_modules", {}, true },
        { "Node_modules", {}, false },
        { ".git", {}, true },
        { ".github", {}, false },
        { ".parcel-cache", {}, true },
        { "obj", { "readme.md", "app.csproj" }, true },
        { "bin", { "lib.vbproj" }, true },
        { "obj", { "readme.md" }, false },
        { "obj", { ".csproj" }, true },
        { "bin", { "app.csproj.user" }, false },
        { "target", { "cargo.toml" }, true },
        { "target", { "Cargo.toml" }, false },
        { "target", { "app.csproj" }, false },
        { "src", { "cargo.toml" }, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_build_output_folder(c.name, c.siblings), c.build);
    }
    EXPECT_FALSE(is_build_folder_name("obj"));
}

TEST(IndexBuildFolders, ExcludedLocations)
{
    std::vector<std::string> const excluded = { "C:\\Temp", "D:\\", "sftp://host/share" };
    struct {
        char const* path;
        bool excluded;
        std::optional<std::string> ancestor;
    } const cases[] = {
        { "C:\\Temp", true, std::nullopt },
        { "c:/temp/", true, std::nullopt },
        { "C:\\Temp\\a", false, "C:\\Temp" },
        { "C:\\temp\\a\\b", false, "C:\\Temp" },
        { "C:\\Temporary", false, std::nullopt },
        { "D:\\x", false, "D:\\" },
        { "sftp://host/share/x", false, "sftp://host/share" },
        { "sftp://host/shared", false, std::nullopt },
        { "E:\\Temp\\a", false, std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(is_excluded_location(excluded, c.path), c.excluded);
        EXPECT_EQ(excluded_ancestor(excluded, c.path), c.ancestor);
    }
    EXPECT_FALSE(is_excluded_location({}, "C:\\Temp"));
}

} // namespace
} // namespace vumo::core::index
