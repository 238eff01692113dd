#include "core/index/size_walks.h"

#include "core/fs/windows_file_system.h"
#include "core/index/relative_path.h"
#include "core/tests/file_system_stub.h"
#include "platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <map>

namespace vumo::core::index {
namespace {

using test::TempDir;
using Kind = ListedItem::Kind;

ListedItem file(uint64_t size) { return { .kind = Kind::File, .name = {}, .modified = {}, .size = size }; }
ListedItem folder(std::string name, std::optional<FileTime> modified = {})
{
    return { .kind = Kind::Folder, .name = std::move(name), .modified = modified, .size = 0 };
}
ListedItem link() { return { .kind = Kind::Link, .name = {}, .modified = {}, .size = 0 }; }
ListedItem unreadable() { return { .kind = Kind::Unreadable, .name = {}, .modified = {}, .size = 0 }; }
ListedItem dot() { return { .kind = Kind::Skip, .name = {}, .modified = {}, .size = 0 }; }

struct FakeFolder {
    std::vector<ListedItem> items;
    bool fails_after_items = false; // the listing breaks off after handing out its items
};

// Folders in memory, listed through scan_dir. A folder that is not there cannot be listed. The
// listing of `cancel_on` sets the cancel flag, as a user would while the walk runs.
class TreeFs final : public test::FileSystemStub {
public:
    explicit TreeFs(std::map<std::string, FakeFolder, std::less<>> folders)
        : m_folders(std::move(folders))
    {
    }

    IoResult<void> scan_dir(std::string_view path, ScanCallback const& callback) const override
    {
        listed.emplace_back(path);
        if (path == cancel_on)
            cancel.store(true);
        auto const found = m_folders.find(path);
        if (found == m_folders.end())
            return IoError::from_kind(IoErrorKind::NotFound, "no such folder");
        for (auto const& item : found->second.items)
            callback(item);
        if (found->second.fails_after_items)
            return IoError::from_kind(IoErrorKind::PermissionDenied, "broke off");
        return {};
    }

    mutable std::vector<std::string> listed;
    mutable std::atomic<bool> cancel { false };
    std::string cancel_on;

private:
    std::map<std::string, FakeFolder, std::less<>> m_folders;
};

FolderTotals totals(uint64_t bytes, uint64_t files, uint8_t status = FolderTotals::complete)
{
    return { .bytes = bytes, .files = files, .status = status };
}

TEST(FolderTreeTotals, SumsTreesAndMarksWhatCouldNotBeListed)
{
    struct {
        char const* name;
        std::map<std::string, FakeFolder, std::less<>> tree;
        FolderTotals expect;
    } const cases[] = {
        { "empty folder", { { "T", {} } }, totals(0, 0) },
        { "nested, links neither counted nor followed",
            {
                { "T", { { dot(), dot(), file(5), folder("A"), link(), folder("B") } } },
                { "T\\A", { { file(7), folder("C") } } },
                { "T\\A\\C", { { file(11), file(0) } } },
                { "T\\B", { { file(1) } } },
            },
            totals(24, 5) },
        { "subfolder that cannot be listed",
            {
                { "T", { { file(5), folder("A"), folder("B") } } },
                { "T\\B", { { file(2) } } },
            },
            totals(7, 2, FolderTotals::incomplete) },
        { "unreadable item deep down",
            {
                { "T", { { file(5), folder("A") } } },
                { "T\\A", { { unreadable(), file(3) } } },
            },
            totals(8, 2, FolderTotals::incomplete) },
        { "subfolder listing breaks off",
            {
                { "T", { { file(5), folder("A") } } },
                { "T\\A", { { file(3) }, true } },
            },
            totals(8, 2, FolderTotals::incomplete) },
        { "top folder missing", {}, totals(0, 0, FolderTotals::failed) },
        { "top listing breaks off", { { "T", { { file(5), folder("A") }, true } }, { "T\\A", {} } },
            totals(0, 0, FolderTotals::failed) },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TreeFs const fs(c.tree);
        std::atomic<bool> const cancel { false };
        FolderTotals const result = folder_tree_totals(file_system_lister(fs), "T", cancel);
        EXPECT_EQ(result.status, c.expect.status);
        if (c.expect.status != FolderTotals::failed) {
            EXPECT_EQ(result, c.expect);
        }
    }
}

TEST(FolderTreeTotals, ListsEachFolderOnceDepthFirstLastSiblingFirst)
{
    TreeFs const fs({
        { "T", { { folder("A"), folder("B"), folder("C") } } },
        { "T\\A", { { folder("A1"), folder("A2") } } },
        { "T\\A\\A1", {} },
        { "T\\A\\A2", {} },
        { "T\\B", {} },
        { "T\\C", {} },
    });
    std::atomic<bool> const cancel { false };
    EXPECT_EQ(folder_tree_totals(file_system_lister(fs), "T", cancel), totals(0, 0));
    EXPECT_EQ(fs.listed, (std::vector<std::string> { "T", "T\\C", "T\\B", "T\\A", "T\\A\\A2", "T\\A\\A1" }));
}

TEST(FolderTreeTotals, CancelStopsBeforeTheNextFolder)
{
    TreeFs fs({
        { "T", { { file(1), folder("A"), folder("B") } } },
        { "T\\A", { { file(2) } } },
        { "T\\B", { { file(4) } } },
    });
    fs.cancel_on = "T\\B";
    EXPECT_EQ(folder_tree_totals(file_system_lister(fs), "T", fs.cancel).status, FolderTotals::failed);
    EXPECT_EQ(fs.listed, (std::vector<std::string> { "T", "T\\B" }));

    fs.listed.clear();
    EXPECT_EQ(folder_tree_totals(file_system_lister(fs), "T", fs.cancel).status, FolderTotals::failed);
    EXPECT_TRUE(fs.listed.empty());
}

TEST(ListFolderTotals, KeepsWhatWasAddedBeforeAFailure)
{
    TreeFs const fs({
        { "C:\\T", { { dot(), file(3), folder("Sub", 42), link(), folder("Two") } } },
        { "C:\\Broken", { { file(5), unreadable() }, true } },
    });
    FolderTotals running = totals(10, 1);
    auto const subfolders = list_folder_totals(file_system_lister(fs), "C:\\T", running);
    ASSERT_TRUE(subfolders);
    EXPECT_EQ(*subfolders, (std::vector<ListedSubfolder> { { "C:\\T\\Sub", 42 }, { "C:\\T\\Two", std::nullopt } }));
    EXPECT_EQ(running, totals(13, 2));

    EXPECT_FALSE(list_folder_totals(file_system_lister(fs), "C:\\Broken", running));
    EXPECT_EQ(running, totals(18, 3, FolderTotals::incomplete));
}

// T: 1 byte; A (time 100): 2 bytes; A\A1 (time 300): 4 bytes; A\A1\Deep: 8 bytes; B (time 200):
// 16 bytes and a subfolder that cannot be listed.
std::map<std::string, FakeFolder, std::less<>> depth_tree()
{
    return {
        { "T", { { file(1), folder("A", 100), link(), folder("B", 200) } } },
        { "T\\A", { { file(2), folder("A1", 300) } } },
        { "T\\A\\A1", { { file(4), folder("Deep") } } },
        { "T\\A\\A1\\Deep", { { file(8) } } },
        { "T\\B", { { file(16), folder("Gone") } } },
    };
}

TEST(FolderSizesToDepth, ReportsTheFirstLevelsEachWithItsWholeTree)
{
    TreeFs const fs(depth_tree());
    std::atomic<bool> const cancel { false };
    std::vector<SubfolderReport> reports;
    auto const result
        = folder_sizes_to_depth(fs, "T", 2, cancel, [&](SubfolderReport const& r) { reports.push_back(r); });
    EXPECT_EQ(result, totals(31, 5, FolderTotals::incomplete));
    // A sub-subfolder comes before its parent; the one that failed is left out and makes its
    // parent incomplete.
    EXPECT_EQ(reports,
        (std::vector<SubfolderReport> {
            { "T\\A\\A1", totals(12, 2), 300 },
            { "T\\A", totals(14, 3), 100 },
            { "T\\B", totals(16, 1, FolderTotals::incomplete), 200 },
        }));
}

TEST(FolderSizesToDepth, DepthZeroAndFailedTops)
{
    std::atomic<bool> const cancel { false };
    std::vector<SubfolderReport> reports;
    FolderSizeSink const sink = [&](SubfolderReport const& r) { reports.push_back(r); };
    TreeFs const fs(depth_tree());
    EXPECT_EQ(folder_sizes_to_depth(fs, "T", 0, cancel, sink), totals(31, 5, FolderTotals::incomplete));
    EXPECT_EQ(folder_sizes_to_depth(fs, "T\\A", 1, cancel, sink), totals(14, 3));
    EXPECT_EQ(reports, (std::vector<SubfolderReport> { { "T\\A\\A1", totals(12, 2), 300 } }));
    reports.clear();
    EXPECT_EQ(folder_sizes_to_depth(fs, "Missing", 2, cancel, sink).status, FolderTotals::failed);
    EXPECT_EQ(folder_sizes_to_depth(fs, "Missing", 0, cancel, sink).status, FolderTotals::failed);
    EXPECT_TRUE(reports.empty());
}

TEST(FolderSizesToDepth, CancelStopsWithoutReportingTheRest)
{
    TreeFs fs(depth_tree());
    fs.cancel_on = "T\\B";
    std::vector<SubfolderReport> reports;
    auto const result
        = folder_sizes_to_depth(fs, "T", 2, fs.cancel, [&](SubfolderReport const& r) { reports.push_back(r); });
    EXPECT_EQ(result.status, FolderTotals::failed);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports.back().path, "T\\A");
    // Nothing below the cancelled level is listed.
    EXPECT_EQ(fs.listed.back(), "T\\B");
}

TEST(FolderSizesToDepth, WalksARealTreeThroughTheLocalLister)
{
    TempDir dir;
    dir.write_file("a.txt", "abc");
    dir.write_file("Sub\\b.bin", "12345");
    dir.write_file("Sub\\Deep\\c", "1234567");
    dir.write_file("Sub\\Deep\\Further\\d", "12");
    // A folder named outside ASCII is listed again by the name its parent's listing gave.
    dir.write_file("\xce\xa9mega \xe6\x96\x87\\e", "xyz");
    std::atomic<bool> const cancel { false };
    std::map<std::string, SubfolderReport> reports;
    auto const result = folder_sizes_to_depth(
        *local_file_system(), dir.path(), 2, cancel, [&](SubfolderReport const& r) { reports.emplace(r.path, r); });
    EXPECT_EQ(result, totals(20, 5));
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports.at(dir.join("Sub")).totals, totals(14, 3));
    EXPECT_EQ(reports.at(dir.join("Sub\\Deep")).totals, totals(9, 2));
    EXPECT_EQ(reports.at(dir.join("\xce\xa9mega \xe6\x96\x87")).totals, totals(3, 1));
    for (auto const& [path, report] : reports)
        EXPECT_TRUE(report.modified) << path;

    EXPECT_EQ(folder_tree_totals(file_system_lister(*local_file_system()), dir.join("Sub"), cancel), totals(14, 3));
    EXPECT_EQ(folder_tree_totals(file_system_lister(*local_file_system()), dir.join("missing"), cancel).status,
        FolderTotals::failed);
}

TEST(ProfilePaths, RelativeComponentsCompareCaseBlindBeyondAscii)
{
    using Parts = std::vector<std::string>;
    struct {
        char const* path;
        char const* base;
        std::optional<Parts> expect;
    } const cases[] = {
        { "C:\\Users", "C:\\Users", Parts {} },
        { "C:\\Users\\Ann\\Docs\\X", "c:\\USERS\\ann", Parts { "docs", "x" } },
        { "C:\\Users\\\xc3\x85sa\\Docs", "C:\\Users\\\xc3\xa5sa", Parts { "docs" } },
        { "C:\\Users\\\xc3\xa5sa\\\xc3\x96l", "C:\\Users", Parts { "\xc3\xa5sa", "\xc3\xb6l" } },
        { "C:\\Users", "C:\\Users\\Ann", std::nullopt },
        { "C:\\Users\\Bob", "C:\\Users\\Ann", std::nullopt },
        { "C:\\Users\\\xc3\x85sa", "C:\\Users\\Asa", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(relative_path_components(c.path, c.base), c.expect) << c.base;
    }
}

TEST(ProfilePaths, OtherUsersProfilesByPath)
{
    ProfileFilter const ann { "C:\\Users", "C:\\Users\\Ann" };
    ProfileFilter const asa { "C:\\Users", "C:\\Users\\\xc3\x85sa" };
    struct {
        ProfileFilter const& filter;
        char const* path;
        bool expect;
    } const cases[] = {
        { ann, "C:\\Users", false },
        { ann, "c:\\users\\", false },
        { ann, "C:\\Users\\PUBLIC\\Music", false },
        { ann, "C:\\Users\\public", false },
        { ann, "C:\\USERS\\ann\\Documents", false },
        { ann, "C:\\Users\\Bob", true },
        { ann, "C:\\Users\\Bob\\Documents\\x.txt", true },
        { ann, "C:\\Other\\Bob", false },
        { ann, "D:\\Users\\Bob", false },
        { asa, "C:\\Users\\\xc3\xa5SA\\Desktop", false },
        { asa, "C:\\Users\\Ann", true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(is_in_other_users_profile(c.filter, c.path), c.expect);
    }
}

// A listing that hands out ready results, errors among them.
class ResultReader final : public EntryReader {
public:
    explicit ResultReader(std::vector<IoResult<Entry>> results)
        : m_results(std::move(results))
    {
    }
    std::optional<IoResult<Entry>> next() override
    {
        if (m_next == m_results.size())
            return std::nullopt;
        return m_results[m_next++];
    }

private:
    std::vector<IoResult<Entry>> m_results;
    size_t m_next = 0;
};

TEST(ProfilePaths, OtherProfileFoldersOfAListing)
{
    ProfileFilter const filter { "C:\\Users", "C:\\Users\\Ann" };
    ResultReader listing({
        new_entry("Ann", EntryKind::folder(), 0, {}, 0),
        new_entry("Bob", EntryKind::folder(), 0, {}, 0),
        new_entry("Public", EntryKind::folder(), 0, {}, 0),
        new_entry("Default User", EntryKind::link(true), 0, {}, 0),
        new_entry("notes.txt", EntryKind::file(), 3, {}, 0),
        new_entry("Carl", EntryKind::folder(), 0, {}, 0),
        IoError::from_kind(IoErrorKind::PermissionDenied, "broke off"),
    });
    EXPECT_EQ(other_profile_folders(filter, "C:\\Users", listing),
        (std::vector<std::string> { "C:\\Users\\Bob", "C:\\Users\\Carl" }));
}

} // namespace
} // namespace vumo::core::index
