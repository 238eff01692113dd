#include "fileops/volume_support.h"

#include "platform/testing/temp_dir.h"

#include <gtest/gtest.h>

namespace vumo::fileops {
namespace {

using test::TempDir;

TEST(VolumeSupport, MissingMeansNotFoundOnly)
{
    TempDir dir;
    dir.write_file("here.txt", "x");
    EXPECT_FALSE(path_is_missing(dir.join("here.txt")));
    EXPECT_FALSE(path_is_missing(dir.path()));
    EXPECT_TRUE(path_is_missing(dir.join("gone.txt")));
    EXPECT_TRUE(path_is_missing(dir.join("no\\such\\folder.txt")));
    EXPECT_TRUE(path_is_missing("R:\\no-drive\\x"));
}

TEST(VolumeSupport, VolumeOfLocalPathsOnly)
{
    TempDir dir;
    dir.write_file("a.txt", "x");
    auto const volume = volume_of_path(dir.join("a.txt"));
    ASSERT_TRUE(volume);
    EXPECT_TRUE(volume->first.starts_with("\\\\?\\")) << volume->first;
    EXPECT_TRUE(volume->first.ends_with("a.txt")) << volume->first;
    EXPECT_FALSE(volume->second.empty());
    // The same volume through the verbatim form.
    auto const again = volume_of_path("\\\\?\\" + dir.join("a.txt"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->second, volume->second);

    EXPECT_FALSE(volume_of_path("\\\\server\\share\\a.txt"));
    EXPECT_FALSE(volume_of_path("R:\\no-drive\\a.txt"));
    EXPECT_FALSE(volume_of_path(dir.join("gone.txt")));
    EXPECT_FALSE(volume_of_path("relative\\a.txt"));
}

TEST(VolumeSupport, RecycleDataNames)
{
    struct {
        char const* info;
        char const* data;
    } const cases[] = {
        { "$IAB12CD.txt", "$RAB12CD.txt" },
        { "$I", "$R" },
        { "$iAB.txt", "$iAB.txt" },
        { "$RAB.txt", "$RAB.txt" },
        { "", "" },
        { "$", "$" },
        { "I$AB", "I$AB" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(recycle_data_name(c.info), c.data) << c.info;
}

} // namespace
} // namespace vumo::fileops
