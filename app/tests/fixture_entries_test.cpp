#include "app/bench/fixture_entries.h"

#include "app/tests/file_helpers.h"
#include "platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <set>

using namespace vumo;
using namespace vumo::app;

namespace {

struct Counts {
    size_t folders = 0;
    size_t files = 0;
    std::set<std::string> names;
};

Counts count(std::string const& folder)
{
    Counts counts;
    for (auto const& item : std::filesystem::directory_iterator(app::test::fs_path(folder))) {
        (item.is_directory() ? counts.folders : counts.files) += 1;
        EXPECT_TRUE(item.is_directory() || item.file_size() == 0);
        counts.names.insert(item.path().filename().string());
    }
    return counts;
}

} // namespace

TEST(FixtureEntries, NamesFollowTheFourPatterns)
{
    struct {
        uint64_t i;
        uint64_t existing;
        char const* name;
        bool folder;
    } const cases[] = {
        { 0, 0, "Report 0 final.txt.0-0", true },
        { 1, 0, "img_435761.JPG.0-1", false },
        { 2, 0, "notes-871522.md.0-2", false },
        { 3, 0, "Data307283.0-3", false },
        { 10, 0, "notes-357610.md.0-10", true },
        { 53, 0, "img_095333.JPG.0-53", false },
        { 0, 7, "Report 0 final.txt.7-0", true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.i);
        EXPECT_EQ(fixture_entry_name(c.i, c.existing), c.name);
        EXPECT_EQ(fixture_entry_is_folder(c.i), c.folder);
    }
    // The product wraps at 2^64 rather than overflowing into nonsense.
    EXPECT_EQ(fixture_entry_name(uint64_t(1) << 63, 0).substr(0, 7), "Report ");
    EXPECT_NE(fixture_entry_name(5, 0), fixture_entry_name(5, 1));
}

TEST(FixtureEntries, FourWorkersCoverEveryNumberOnceWithATenthFolders)
{
    vumo::test::TempDir dir;
    uint64_t const end = 1000;
    for (uint64_t w = 0; w < fixture_workers; ++w)
        ASSERT_TRUE(create_fixture_entries(dir.path(), w, end, 3));
    auto const counts = count(dir.path());
    EXPECT_EQ(counts.folders, 100u);
    EXPECT_EQ(counts.files, 900u);
    for (uint64_t i = 0; i < end; ++i)
        EXPECT_TRUE(counts.names.contains(fixture_entry_name(i, 3))) << i;

    // An empty share creates nothing.
    vumo::test::TempDir empty;
    ASSERT_TRUE(create_fixture_entries(empty.path(), 5, 5, 0));
    ASSERT_TRUE(create_fixture_entries(empty.path(), 9, 2, 0));
    EXPECT_EQ(count(empty.path()).names.size(), 0u);
}

TEST(FixtureEntries, ATakenFolderNameFailsAtOnceButATakenFileIsTruncated)
{
    vumo::test::TempDir dir;
    std::filesystem::create_directory(app::test::fs_path(dir.join("Report 0 final.txt.0-0")));
    auto failed = create_fixture_entries(dir.path(), 0, 40, 0);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().win32_code(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(count(dir.path()).names.size(), 1u);

    dir.write_file("img_435761.JPG.0-1", "not empty");
    ASSERT_TRUE(create_fixture_entries(dir.path(), 1, 2, 0));
    EXPECT_EQ(app::test::read_text(dir.join("img_435761.JPG.0-1")), "");
}
