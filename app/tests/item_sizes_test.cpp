#include "app/platform/item_sizes.h"
#include "app/platform/places.h"
#include "app/platform/system_folders.h"
#include "core/model/entry.h"
#include "core/tests/file_system_stub.h"
#include "platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

using namespace vumo;
using namespace vumo::app;

namespace {

constexpr uint64_t untouched = 0xDEADBEEF;

SizeJob job_of(std::vector<std::string> items)
{
    return { std::move(items), std::make_shared<std::atomic<uint64_t>>(untouched) };
}

// A tree described in memory: each folder's children, and the number of files of 10 bytes that
// every folder of the wide kind holds.
class TreeFs final : public test::FileSystemStub {
public:
    std::map<std::string, std::vector<core::ScanItem>> folders;
    std::map<std::string, core::Entry> items;
    size_t listed = 0;

    core::IoResult<core::Entry> stat(std::string_view path) const override
    {
        if (auto found = items.find(std::string(path)); found != items.end())
            return found->second;
        return core::IoError::from_os_code(2);
    }
    core::IoResult<void> scan_dir(std::string_view path, core::ScanCallback const& callback) const override
    {
        auto found = folders.find(std::string(path));
        if (found == folders.end())
            return core::IoError::from_os_code(3);
        ++const_cast<TreeFs*>(this)->listed;
        for (auto const& child : found->second)
            callback(child);
        return {};
    }
};

core::ScanItem file(uint64_t size)
{
    core::ScanItem item;
    item.kind = core::ScanItem::Kind::File;
    item.size = size;
    return item;
}
core::ScanItem folder(std::string name)
{
    core::ScanItem item;
    item.kind = core::ScanItem::Kind::Folder;
    item.name = std::move(name);
    return item;
}
core::ScanItem link()
{
    core::ScanItem item;
    item.kind = core::ScanItem::Kind::Link;
    return item;
}

} // namespace

TEST(ItemSizes, RealFilesAndFoldersAreSummed)
{
    test::TempDir dir;
    dir.write_file("a.bin", std::string(1000, 'a'));
    dir.write_file("sub\\b.bin", std::string(200, 'b'));
    dir.write_file("sub\\deeper\\c.bin", std::string(30, 'c'));
    dir.write_file("other.bin", std::string(4, 'd'));
    auto job = job_of({ dir.join("a.bin"), dir.join("sub"), dir.join("missing") });
    sum_item_sizes(job);
    EXPECT_EQ(job.total->load(), 1230u);
}

TEST(ItemSizes, LinksAreNeitherCountedNorEntered)
{
    TreeFs fs;
    fs.items["C:\\top"] = core::new_entry("top", core::EntryKind::folder(), 0, std::nullopt, 0x10);
    fs.items["C:\\link"] = core::new_entry("link", core::EntryKind::link(true), 0, std::nullopt, 0x410);
    fs.folders["C:\\top"] = { file(5), link(), folder("x") };
    fs.folders["C:\\top\\x"] = { file(7) };
    // What the links point at: never listed.
    fs.folders["C:\\link"] = { file(1000) };
    auto job = job_of({ "C:\\top", "C:\\link" });
    EXPECT_TRUE(sum_item_sizes_with(fs, job));
    EXPECT_EQ(job.total->load(), 12u);
    EXPECT_EQ(fs.listed, 2u);
}

TEST(ItemSizes, AWalkCutShortPublishesNothing)
{
    TreeFs fs;
    fs.items["C:\\big"] = core::new_entry("big", core::EntryKind::folder(), 0, std::nullopt, 0x10);
    // The folder itself and 299,999 children: exactly the limit.
    fs.folders["C:\\big"] = std::vector<core::ScanItem>(299'999, file(1));
    auto job = job_of({ "C:\\big" });
    EXPECT_TRUE(sum_item_sizes_with(fs, job));
    EXPECT_EQ(job.total->load(), 299'999u);

    fs.folders["C:\\big"].push_back(file(1));
    job = job_of({ "C:\\big" });
    EXPECT_FALSE(sum_item_sizes_with(fs, job));
    EXPECT_EQ(job.total->load(), untouched);

    // A clock that passes the deadline between two folders.
    fs.folders["C:\\big"] = { folder("a"), folder("b") };
    fs.folders["C:\\big\\a"] = { file(1) };
    fs.folders["C:\\big\\b"] = { file(1) };
    auto start = std::chrono::steady_clock::time_point {};
    int calls = 0;
    SizeWalkLimits limits;
    limits.now = [&] { return start + std::chrono::seconds(++calls > 3 ? 5 : 0); };
    job = job_of({ "C:\\big" });
    EXPECT_FALSE(sum_item_sizes_with(fs, job, limits));
    EXPECT_EQ(job.total->load(), untouched);
}

TEST(ItemSizes, OnlyOperationsThatLeaveTheirVolumeAreCounted)
{
    struct {
        char const* name;
        SizeCountRequest request;
        bool counted;
    } const cases[] = {
        { "items alone", { { "D:\\a", "D:\\b" }, std::nullopt }, true },
        { "no items alone", { {}, std::nullopt }, true },
        { "a move within the drive, in another letter case", { { "D:\\a", "d:\\b\\c" }, "d:\\target" }, false },
        { "a move to another drive", { { "D:\\a" }, "E:\\target" }, true },
        { "one item of two from elsewhere", { { "D:\\a", "E:\\b" }, "D:\\target" }, true },
        { "a share", { { "\\\\server\\Share\\a" }, "\\\\SERVER\\share\\b" }, false },
        { "another share of the server", { { "\\\\server\\one\\a" }, "\\\\server\\two" }, true },
        { "a verbatim path to its plain drive", { { "\\\\?\\D:\\a" }, "D:\\b" }, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(needs_size_count(c.request), c.counted);
    }
}

TEST(ItemSizes, ACountStartedOnItsThreadFillsTheTotal)
{
    test::TempDir dir;
    dir.write_file("sub\\a.bin", std::string(300, 'a'));
    constexpr uint64_t untouched = ~uint64_t(0);
    auto const total = std::make_shared<std::atomic<uint64_t>>(untouched);
    start_size_count({ { dir.join("sub") }, dir.join("elsewhere") }, total);
    EXPECT_EQ(total->load(), untouched); // the same volume: nothing was started

    start_size_count({ { dir.join("sub") }, std::nullopt }, total);
    // The count has no end signal but its total; a long limit keeps a loaded machine from failing it.
    for (int i = 0; i < 3000 && total->load() == untouched; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(total->load(), 300u);
}

TEST(SystemFolders, TheListFollowsTheVariablesThatAreSet)
{
    std::map<std::string, std::string> env { { "USERPROFILE", "C:\\Users\\bo" }, { "SystemRoot", "C:\\Windows" },
        { "ProgramFiles", "C:\\Program Files" }, { "ProgramData", "C:\\ProgramData" } };
    auto reader = [&](std::string_view name) -> std::optional<std::string> {
        if (auto found = env.find(std::string(name)); found != env.end())
            return found->second;
        return std::nullopt;
    };
    // A 32-bit system: no ProgramFiles(x86), the others in their order.
    auto folders = system_folders_from(reader);
    EXPECT_EQ(folders.profile, "C:\\Users\\bo");
    EXPECT_EQ(folders.system, (std::vector<std::string> { "C:\\Windows", "C:\\Program Files", "C:\\ProgramData",
                                  "C:\\Users\\bo\\AppData" }));
    env.erase("USERPROFILE");
    env["ProgramFiles(x86)"] = "C:\\Program Files (x86)";
    folders = system_folders_from(reader);
    EXPECT_FALSE(folders.profile);
    EXPECT_EQ(folders.system, (std::vector<std::string> { "C:\\Windows", "C:\\Program Files",
                                  "C:\\Program Files (x86)", "C:\\ProgramData" }));
    EXPECT_EQ(&system_folders(), &system_folders());
}

TEST(SystemFolders, FreeSpaceIsReadWithoutDialogs)
{
    auto const c = free_space("C:\\");
    ASSERT_TRUE(c);
    EXPECT_GT(c->total, 0u);
    EXPECT_LE(c->free, c->total);
    // A letter no drive has: none (and no dialog waits for a disk).
    EXPECT_FALSE(free_space("Q:\\"));
    EXPECT_FALSE(free_space(""));
}

TEST(Places, NamesSortWithoutCaseAndKeepTheirOrderWhenEqual)
{
    std::vector<PlaceEntry> places;
    for (auto const* name : { "beta", "Alpha", "alpha", "Äpfel", "al" }) {
        PlaceEntry place;
        place.name = name;
        places.push_back(place);
    }
    sort_places_by_name(places);
    std::vector<std::string> names;
    for (auto const& place : places)
        names.push_back(place.name);
    // "al" is a prefix of "alpha": shorter first; "ä" sorts by its bytes, after ASCII.
    EXPECT_EQ(names, (std::vector<std::string> { "al", "Alpha", "alpha", "beta", "Äpfel" }));
}
