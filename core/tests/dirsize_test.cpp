#include "core/walk/dirsize.h"

#include "core/index/relative_path.h"
#include "core/model/file_attributes.h"
#include "core/tests/file_system_stub.h"
#include "platform/testing/log_capture.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace vumo::core {
namespace {

namespace attr = file_attribute;

// Folders in memory, by path. A folder may fail to open, fail part-way, throw, or hold its
// listing until released.
class TreeFs final : public test::FileSystemStub {
public:
    void file(std::string const& folder, std::string_view name, uint64_t size, uint32_t attributes = 0)
    {
        m_folders[folder].push_back(new_entry(name, EntryKind::file(), size, {}, attributes));
    }
    void folder(std::string const& parent, std::string_view name)
    {
        m_folders[parent].push_back(new_entry(name, EntryKind::folder(), 0, {}, attr::directory));
        m_folders[parent + "\\" + std::string(name)];
    }
    void link(std::string const& parent, std::string_view name)
    {
        m_folders[parent].push_back(
            new_entry(name, EntryKind::link(true), 0, {}, attr::directory | attr::reparse_point));
    }

    std::set<std::string> unreadable;
    std::set<std::string> throwing;
    std::function<void(std::string_view)> on_list;

    IoResult<std::unique_ptr<EntryReader>> read_dir(std::string_view path) const override
    {
        if (on_list)
            on_list(path);
        std::string const key(path);
        if (throwing.contains(key))
            throw std::runtime_error("walker failure");
        auto const found = m_folders.find(key);
        if (found == m_folders.end() || unreadable.contains(key))
            return IoError::from_os_code(5);
        return entry_reader_over(found->second);
    }

private:
    std::map<std::string, std::vector<Entry>> m_folders;
};

TEST(FolderSizeWalkers, AFlatFolderIsSizedOnTheCallingThread)
{
    TreeFs fs;
    fs.file("C:\\top", "a.jpg", 1);
    fs.file("C:\\top", "b.txt", 0);
    fs.file("C:\\top", "cloud.docx", 10'000, attr::offline);
    fs.file("C:\\top", "big.zip", 8192);
    fs.link("C:\\top", "elsewhere");
    std::atomic<bool> cancel = false;
    int calls = 0;
    auto const summary
        = run_folder_size_walkers(fs, "C:\\top", 4096, cancel, [&](FolderSizeSummary const&) { ++calls; });
    ASSERT_TRUE(summary);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(summary->rows.empty());
    SizeTotals const& t = summary->totals;
    EXPECT_EQ(t.bytes, 1u + 10'000 + 8192);
    EXPECT_EQ(t.allocated, 4096u + 0 + 8192); // the placeholder takes no room, the 1-byte file a cluster
    EXPECT_EQ(t.files, 4u);
    EXPECT_EQ(t.folders, 0u);
    EXPECT_FALSE(t.incomplete);
    uint64_t by_class = 0;
    for (auto b : t.class_bytes)
        by_class += b;
    EXPECT_EQ(by_class, t.bytes);
    EXPECT_EQ(t.class_bytes[extension_index_class("jpg")], 1u);
}

TEST(FolderSizeWalkers, SubfoldersAreRowsAndUnreadableOnesMarkIncomplete)
{
    TreeFs fs;
    fs.file("C:\\top", "own.bin", 5);
    fs.folder("C:\\top", "one");
    fs.folder("C:\\top", "two");
    fs.folder("C:\\top", "locked");
    for (int i = 0; i < 30; ++i) {
        std::string const sub = "C:\\top\\one\\d" + std::to_string(i);
        fs.folder("C:\\top\\one", "d" + std::to_string(i));
        fs.file(sub, "f", 10);
    }
    fs.file("C:\\top\\two", "x", 7);
    fs.link("C:\\top\\two", "loop");
    fs.folder("C:\\top\\locked", "inner");
    fs.unreadable.insert("C:\\top\\locked");

    std::atomic<bool> cancel = false;
    auto const summary = run_folder_size_walkers(fs, "C:\\top", 0, cancel, [](FolderSizeSummary const&) {});
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->rows,
        (std::vector<SizeRow> { { "C:\\top\\one", 300 }, { "C:\\top\\two", 7 }, { "C:\\top\\locked", 0 } }));
    EXPECT_EQ(summary->totals.bytes, 5u + 300 + 7);
    EXPECT_EQ(summary->totals.allocated, summary->totals.bytes); // cluster size 0: the sizes themselves
    EXPECT_EQ(summary->totals.files, 32u);
    EXPECT_EQ(summary->totals.folders, 3u + 30);
    EXPECT_TRUE(summary->totals.incomplete);
}

TEST(FolderSizeWalkers, CancellingReturnsNothingAfterTheWalkersEnd)
{
    TreeFs fs;
    fs.folder("C:\\top", "a");
    for (int i = 0; i < 50; ++i)
        fs.folder("C:\\top\\a", "s" + std::to_string(i));
    std::atomic<bool> cancel = false;
    std::atomic<int> listed = 0;
    fs.on_list = [&](std::string_view) {
        if (++listed == 5)
            cancel = true;
    };
    EXPECT_FALSE(run_folder_size_walkers(fs, "C:\\top", 0, cancel, [](FolderSizeSummary const&) {}));
    EXPECT_LT(listed.load(), 52);

    // Cancelled before the first level was listed: nothing either.
    std::atomic<bool> already = true;
    fs.on_list = nullptr;
    EXPECT_FALSE(run_folder_size_walkers(fs, "C:\\top", 0, already, [](FolderSizeSummary const&) {}));
}

TEST(FolderSizeWalkers, AFailingWalkerLosesItsFolderAndIsLogged)
{
    test::LogCapture log("warn");
    TreeFs fs;
    fs.folder("C:\\top", "good");
    fs.folder("C:\\top", "bad");
    fs.file("C:\\top\\good", "g", 11);
    fs.file("C:\\top\\bad", "b", 13);
    fs.throwing.insert("C:\\top\\bad");
    std::atomic<bool> cancel = false;
    auto const summary = run_folder_size_walkers(fs, "C:\\top", 0, cancel, [](FolderSizeSummary const&) {});
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->totals.bytes, 11u);
    EXPECT_TRUE(summary->totals.incomplete);
    EXPECT_EQ(log.starting_with("a folder size walker panicked").size(), 1u);
}

TEST(FolderSizeWalkers, IndexedRunsSizeEachIndexAndComposeProgress)
{
    TreeFs fs;
    fs.file("D:\\a", "x", 100);
    fs.folder("D:\\a", "deeper");
    fs.file("D:\\a\\deeper", "y", 20);
    fs.file("D:\\b", "z", 3);
    fs.folder("D:\\c", "inner");
    fs.unreadable.insert("D:\\c\\inner");
    std::atomic<bool> cancel = false;
    std::vector<FolderSizeSummary> seen;
    IndexedSizeProgress progress;
    progress.base_totals.files = 1000;
    progress.base_folder = "D:\\";
    progress.row_names = { "a", "b" };
    progress.row_base_totals = { SizeTotals { .bytes = 1 }, SizeTotals { .bytes = 2 } };
    progress.mapping = { 0 }; // result 2 folds into row 0
    progress.callback = [&](FolderSizeSummary s) { seen.push_back(std::move(s)); };
    // The last folder takes a while, so that snapshots are taken once the others are done.
    fs.on_list = [](std::string_view path) {
        if (path == "D:\\c\\inner")
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
    };

    auto const results
        = run_indexed_size_walkers(fs, { { "D:\\a", 0 }, { "D:\\b", 1 }, { "D:\\c", 2 } }, 3, 0, cancel, progress);
    ASSERT_TRUE(results);
    ASSERT_EQ(results->size(), 3u);
    EXPECT_EQ((*results)[0].bytes, 120u);
    EXPECT_EQ((*results)[0].folders, 1u);
    EXPECT_EQ((*results)[1].bytes, 3u);
    EXPECT_FALSE((*results)[1].incomplete);
    EXPECT_TRUE((*results)[2].incomplete);
    bool composed = false;
    for (auto const& s : seen)
        composed = composed
            || (s.rows == std::vector<SizeRow> { { "D:\\a", 121 }, { "D:\\b", 5 } } && s.totals.files == 1000u + 3);
    EXPECT_TRUE(composed) << seen.size() << " snapshots";

    EXPECT_EQ(run_indexed_size_walkers(fs, {}, 2, 0, cancel, progress)->size(), 2u);
}

TEST(FolderSizeWalkers, MergeFoldsExtraResultsIntoTheirTargets)
{
    std::vector<SizeTotals> per_index(5);
    for (size_t i = 0; i < per_index.size(); ++i)
        per_index[i].bytes = 1u << i;
    per_index[4].incomplete = true;
    std::vector<size_t> const mapping = { 1, 7 }; // the second target is out of range
    auto const merged = merge_indexed_totals(3, mapping, per_index);
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0].bytes, 1u);
    EXPECT_EQ(merged[1].bytes, 2u + 8);
    EXPECT_EQ(merged[2].bytes, 4u);
    EXPECT_FALSE(merged[1].incomplete);
    EXPECT_EQ(merge_indexed_totals(2, {}, {}).size(), 2u);
}

TEST(FolderSizeWalkers, AllocatedSizeRoundsToClustersAndSaturates)
{
    struct {
        uint64_t size;
        uint64_t cluster;
        uint32_t attributes;
        uint64_t allocated;
    } const cases[] = {
        { 0, 4096, 0, 0 },
        { 1, 4096, 0, 4096 },
        { 4096, 4096, 0, 4096 },
        { 4097, 4096, 0, 8192 },
        { 5, 0, 0, 5 },
        { UINT64_MAX - 5, 4096, 0, UINT64_MAX },
        { 9000, 4096, attr::recall_on_data_access, 0 },
        { 9000, 4096, attr::recall_on_open, 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.size);
        SizeTotals totals;
        add_file_to_totals(totals, new_entry("f.bin", EntryKind::file(), c.size, {}, c.attributes), "C:\\", c.cluster);
        EXPECT_EQ(totals.allocated, c.allocated);
        EXPECT_EQ(totals.bytes, c.size);
    }
}

TEST(FolderSizeWalkers, OtherUsersProfiles)
{
    ProfileFilter const filter { "C:\\Users", "C:\\Users\\Ann" };
    for (char const* own : { "Ann", "ann", "Public", "PUBLIC" })
        EXPECT_FALSE(is_other_users_profile(filter, own)) << own;
    EXPECT_TRUE(is_other_users_profile(filter, "Bob"));
    // A profile elsewhere is nobody's folder under Users.
    EXPECT_TRUE(is_other_users_profile({ "C:\\Users", "D:\\Profiles\\Ann" }, "Ann"));
    ProfileFilter const unknown { "C:\\Users", std::nullopt };
    EXPECT_TRUE(is_other_users_profile(unknown, "Ann"));
    EXPECT_FALSE(is_other_users_profile(unknown, "Public"));
}

TEST(FolderSizeWalkers, RelativeComponentsBelowABase)
{
    EXPECT_EQ(
        relative_path_components("C:\\Users\\Ann\\Docs", "c:\\users"), (std::vector<std::string> { "ann", "docs" }));
    EXPECT_EQ(relative_path_components("C:\\Users", "C:\\Users\\"), std::vector<std::string> {});
    EXPECT_FALSE(relative_path_components("C:\\Other\\Ann", "C:\\Users"));
    EXPECT_FALSE(relative_path_components("C:\\Us", "C:\\Users"));
    EXPECT_FALSE(relative_path_components("D:\\Users\\x", "C:\\Users"));
}

} // namespace
} // namespace vumo::core
