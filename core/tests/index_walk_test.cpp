#include "core/fs/windows_file_system.h"
#include "core/index/build.h"
#include "core/tests/index_by_path.h"
#include "core/tests/index_walk_fakes.h"
#include "platform/testing/log_capture.h"
#include "platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

namespace vumo::core::index {
namespace {

using test::fake_file;
using test::fake_folder;
using test::FakeFolders;

using indexed::by_path;
using indexed::Seen;

struct Build {
    IndexBuildSettings settings;
    unsigned workers = 2;
    std::atomic<bool> cancel { false };
    BuildProgress progress;

    GlobalIndex run(SharedFileSystem const& file_system, std::vector<std::string> const& roots,
        std::optional<PreviousIndex> previous = std::nullopt)
    {
        return build_index(file_system, roots, workers, cancel, progress, nullptr, settings, decline_listing, previous);
    }
};

constexpr FileTime some_time = 133'000'000'000'000'000; // in 2022

TEST(IndexWalk, RealFolderTree)
{
    test::TempDir dir;
    dir.write_file("a.txt", "12345");
    dir.write_file("docs\\b.md", "abc");
    dir.write_file("docs\\deep\\c.bin", "x");
    dir.write_file("node_modules\\pkg\\x.js", "1");
    dir.write_file("excluded\\y.txt", "1");
    dir.write_file("$RECYCLE.BIN\\z", "1");
    std::filesystem::create_directories(std::filesystem::u8path(dir.join("empty")));

    Build build;
    build.workers = 3;
    build.settings.skip_build_dirs = true;
    build.settings.excluded_paths = { dir.join("EXCLUDED") };
    int started = 0;
    std::mutex started_mutex;
    auto const index = build_index(
        local_file_system(), { dir.path() }, build.workers, build.cancel, build.progress,
        [&] {
            std::lock_guard lock(started_mutex);
            ++started;
        },
        build.settings, decline_listing);

    EXPECT_EQ(started, 3);
    auto const seen = by_path(index);
    std::vector<std::string> paths;
    for (auto const& [path, _] : seen)
        paths.push_back(path);
    std::vector<std::string> expected;
    for (auto name : { "", "$RECYCLE.BIN", "a.txt", "docs", "docs\\b.md", "docs\\deep", "docs\\deep\\c.bin", "empty",
             "excluded", "node_modules" })
        expected.push_back(*name ? dir.join(name) : dir.path());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(paths, expected);

    EXPECT_EQ(seen.at(dir.path()).kind, kind::folder);
    EXPECT_EQ(seen.at(dir.join("a.txt")).size, 5u);
    EXPECT_NE(seen.at(dir.join("a.txt")).mtime, 0u);
    EXPECT_EQ(seen.at(dir.join("docs\\deep\\c.bin")).kind, 0);
    EXPECT_EQ(seen.at(dir.join("docs")).kind, kind::folder);
    EXPECT_EQ(seen.at(dir.join("docs")).size, 0u);
    for (auto name : { "$RECYCLE.BIN", "excluded", "node_modules" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(seen.at(dir.join(name)).kind, kind::folder | kind::not_indexed);
    }
    // The walk keeps no summary of what it leaves out.
    EXPECT_TRUE(index.summary_entries.empty());
    EXPECT_EQ(build.progress.items_seen.load(), 9u);
    EXPECT_EQ(build.progress.roots_failed.load(), 0u);
    EXPECT_EQ(index.roots, std::vector<std::string> { dir.path() });
    EXPECT_FALSE(index.name_dedup);
    EXPECT_NE(index.generation, 0u);
}

TEST(IndexWalk, FailedRootsAndUnreadableItems)
{
    auto const folders = std::make_shared<FakeFolders>();
    std::vector<test::FakeItem> items;
    for (int i = 0; i < 10; ++i) {
        if (i == 4)
            items.push_back(IoError::from_os_code(5));
        else
            items.push_back(fake_file(fmt::format("f{}", i), 10));
    }
    folders->add("D:\\", { fake_folder("part", 0x10, some_time), fake_folder("whole", 0x10, some_time) });
    folders->add("D:\\part", items);
    folders->add("D:\\whole", { fake_file("one") });

    Build build;
    build.workers = 0;
    auto const index = build.run(folders, { "C:\\", "D:\\" });
    auto const seen = by_path(index);
    EXPECT_EQ(build.progress.roots_failed.load(), 1u);
    EXPECT_TRUE(seen.contains("C:\\"));
    EXPECT_EQ(seen.size(), 2u + 2 + 9 + 1);
    EXPECT_FALSE(seen.contains("D:\\part\\f4"));
    EXPECT_TRUE(seen.contains("D:\\part\\f9"));
    // A folder read in part must not pass as unchanged later; one read whole keeps its time.
    EXPECT_EQ(seen.at("D:\\part").mtime, 0u);
    EXPECT_EQ(seen.at("D:\\whole").mtime, mtime_of(some_time));
}

TEST(IndexWalk, FoldersThatAreNotDescended)
{
    auto const folders = std::make_shared<FakeFolders>();
    folders->add("R:\\",
        {
            fake_folder("cloud", 0x10 | 0x1000),
            fake_folder("recall", 0x10 | 0x400000),
            fake_folder("system", 0x10 | 0x2 | 0x4),
            fake_folder("System Volume Information"),
            new_entry("junction", EntryKind::link(true), 0, std::nullopt, 0x10 | 0x400),
            fake_folder("obj"),
            fake_file("app.csproj"),
            fake_folder("plain", 0x10 | 0x2),
            fake_file("offline.doc", 7, 0x1000),
        });
    for (auto name : { "cloud", "recall", "system", "System Volume Information", "junction", "obj", "plain" })
        folders->add(fmt::format("R:\\{}", name), { fake_file("inside") });

    Build build;
    build.settings.skip_build_dirs = true;
    auto const seen = by_path(build.run(folders, { "R:\\" }));

    struct {
        char const* name;
        uint8_t kind;
    } const cases[] = {
        { "cloud", kind::folder | kind::not_indexed },
        { "recall", kind::folder | kind::not_indexed },
        { "system", kind::folder | kind::hidden | kind::not_indexed },
        { "System Volume Information", kind::folder | kind::not_indexed },
        { "junction", kind::folder | kind::link },
        { "obj", kind::folder | kind::not_indexed },
        { "plain", kind::folder | kind::hidden },
        { "offline.doc", kind::not_indexed },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const path = fmt::format("R:\\{}", c.name);
        ASSERT_TRUE(seen.contains(path));
        EXPECT_EQ(seen.at(path).kind, c.kind);
        bool const descended = std::string_view(c.name) == "plain";
        EXPECT_EQ(folders->listed(path), descended ? 1 : 0);
        EXPECT_EQ(seen.contains(path + "\\inside"), descended);
    }
    EXPECT_EQ(seen.at("R:\\offline.doc").size, 7u);
}

TEST(IndexWalk, ItemLimitIsCheckedBeforeEachFolder)
{
    auto const folders = std::make_shared<FakeFolders>();
    std::vector<test::FakeItem> root_items { fake_folder("big"), fake_folder("more") };
    for (int i = 0; i < 7; ++i)
        root_items.push_back(fake_file(fmt::format("r{}", i)));
    std::vector<test::FakeItem> big;
    for (int i = 0; i < 150; ++i)
        big.push_back(fake_file(fmt::format("b{}", i)));
    folders->add("R:\\", root_items);
    folders->add("R:\\big", big);
    folders->add("R:\\more", { fake_file("m") });

    test::LogCapture log;
    Build build;
    build.workers = 1; // jobs in order: big, then more
    build.settings.item_limit = 100;
    auto const seen = by_path(build.run(folders, { "R:\\" }));
    EXPECT_EQ(seen.size(), 160u);
    EXPECT_FALSE(seen.contains("R:\\more\\m"));
    bool warned = false;
    for (auto const& record : log.records())
        warned |= record.message == "global search: R:\\ has more than 160 items, indexing stops there"
            && record.level == log::Level::Warn && record.target == "vumo_core::index::build";
    EXPECT_TRUE(warned);
}

TEST(IndexWalk, CancelledBeforeTheStartKeepsTheRootsAlone)
{
    auto const folders = std::make_shared<FakeFolders>();
    folders->add("R:\\", { fake_file("a") });
    Build build;
    build.cancel = true;
    // A lone surrogate (kept in the path's lossless form) cannot go into a name record.
    auto const index = build.run(folders, { "R:\\", "S:\\\xED\xA0\x80" });
    EXPECT_EQ(index.entry_count(), 2u);
    EXPECT_EQ(entry_name(index, 1), "S:\\\xEF\xBF\xBD");
    EXPECT_EQ(folders->listed("R:\\"), 0);
}

TEST(IndexWalk, PartialCopiesArePublishedOnlyWhenAsked)
{
    for (bool const publish : { false, true }) {
        SCOPED_TRACE(publish);
        auto const folders = std::make_shared<FakeFolders>();
        folders->add("R:\\", { fake_folder("sub"), fake_file("a") });
        folders->add("R:\\sub", { fake_file("b") });
        Build build;
        build.progress.publish_snapshots = publish;
        std::optional<uint32_t> copy_entries;
        folders->before_listing = [&](std::string_view path) {
            if (path != "R:\\sub")
                return;
            // The copy is published after the root's items are added, while this job is queued.
            auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (publish && !build.progress.snapshot() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (auto copy = build.progress.snapshot())
                copy_entries = copy->entry_count();
        };
        auto const index = build.run(folders, { "R:\\" });
        EXPECT_EQ(index.entry_count(), 4u);
        EXPECT_EQ(copy_entries, publish ? std::optional<uint32_t>(3) : std::nullopt);
        EXPECT_FALSE(build.progress.snapshot());
    }
}

// A rebuild over a tree it walked before: which folders it lists again, and what it copies.
TEST(IndexWalk, RebuildReusesUnchangedLeafFolders)
{
    uint32_t const t = mtime_of(some_time);
    uint32_t const generation = t + 10 * 86400;
    auto const at = [](uint32_t seconds) { return std::optional<FileTime>(file_time_of(seconds)); };
    auto const tree = [&](FakeFolders& folders, char const* case_name) {
        folders.add("R:\\",
            {
                fake_folder("leaf", 0x10, at(t)),
                fake_folder("recent", 0x10, at(generation - 1800)),
                fake_folder("unknown", 0x10),
                fake_folder("changed", 0x10, at(t)),
                fake_folder("parent", 0x10, at(t)),
                fake_folder(case_name, 0x10, at(t)),
                fake_folder("gone", 0x10, at(t)),
                fake_folder("empty", 0x10, at(t)),
            });
        folders.add("R:\\leaf", { fake_file("a", 3, 0x21, some_time), fake_folder("node_modules") });
        for (auto name : { "recent", "unknown", "changed" })
            folders.add(fmt::format("R:\\{}", name), { fake_file("x") });
        folders.add("R:\\parent", { fake_folder("child", 0x10, at(t)) });
        folders.add("R:\\parent\\child", { fake_file("w") });
        folders.add(fmt::format("R:\\{}", case_name), { fake_file("q") });
        folders.add("R:\\empty", {});
    };
    auto const folders = std::make_shared<FakeFolders>();
    tree(*folders, "Case");
    folders->add("R:\\gone", { fake_folder("l1", 0x10, at(t)) });
    folders->add("R:\\gone\\l1", { fake_folder("l2", 0x10, at(t)), fake_file("f1") });
    folders->add("R:\\gone\\l1\\l2", { fake_file("f2", 9) });

    Build first;
    first.settings.skip_build_dirs = true;
    auto old = std::make_shared<GlobalIndex>(first.run(folders, { "R:\\" }));
    old->generation = generation;
    auto const before = by_path(*old);

    // Now "gone" cannot be listed and "Case" is spelled "CASE".
    auto const now = std::make_shared<FakeFolders>();
    tree(*now, "CASE");
    Build second;
    second.settings.skip_build_dirs = true;
    auto const index = second.run(now, { "R:\\" }, PreviousIndex { old, { "r:/CHANGED" } });
    auto const after = by_path(index);

    struct {
        char const* path;
        int listings;
    } const cases[] = {
        { "R:\\leaf", 0 }, // unchanged long before the old build
        { "R:\\recent", 1 }, // changed within the hour before it
        { "R:\\unknown", 1 }, // no time
        { "R:\\changed", 1 }, // among the changed paths
        { "R:\\parent", 1 }, // not a leaf
        { "R:\\parent\\child", 0 }, // a leaf below a matched folder
        { "R:\\CASE", 1 }, // no counterpart by exact name
        { "R:\\gone", 1 }, { "R:\\empty", 1 }, // had no children to copy
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(now->listed(c.path), c.listings);
    }
    EXPECT_EQ(second.progress.folders_reused.load(), 2u);

    // The copied children keep their size, time, attributes and flags.
    ASSERT_TRUE(after.contains("R:\\leaf\\a"));
    EXPECT_EQ(after.at("R:\\leaf\\a").size, 3u);
    EXPECT_EQ(after.at("R:\\leaf\\a").mtime, t);
    EXPECT_EQ(index.attributes[after.at("R:\\leaf\\a").entry], index_attributes(0x21));
    EXPECT_EQ(after.at("R:\\leaf\\node_modules").kind, kind::folder | kind::not_indexed);
    EXPECT_TRUE(after.contains("R:\\parent\\child\\w"));
    // What could not be listed keeps all its old levels.
    for (auto path : { "R:\\gone\\l1", "R:\\gone\\l1\\f1", "R:\\gone\\l1\\l2", "R:\\gone\\l1\\l2\\f2" }) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(after.contains(path));
    }
    EXPECT_EQ(after.at("R:\\gone\\l1\\l2\\f2").size, 9u);
    EXPECT_TRUE(after.contains("R:\\CASE\\q"));
    EXPECT_FALSE(after.contains("R:\\Case"));
    EXPECT_EQ(after.size(), before.size());
}

TEST(IndexWalk, RebuildWithoutCounterpartsCopiesNothing)
{
    // The old root has another name, so a folder failing now has nothing to fall back on.
    auto const folders = std::make_shared<FakeFolders>();
    folders->add("S:\\", { fake_folder("gone", 0x10, file_time_of(1'000'000)) });
    folders->add("S:\\gone", { fake_file("f") });
    Build first;
    auto old = std::make_shared<GlobalIndex>(first.run(folders, { "S:\\" }));
    old->generation = 2'000'000;

    auto const now = std::make_shared<FakeFolders>();
    now->add("R:\\", { fake_folder("gone", 0x10, file_time_of(1'000'000)) });
    Build second;
    auto const index = second.run(now, { "R:\\" }, PreviousIndex { old, {} });
    EXPECT_EQ(index.entry_count(), 2u);
    EXPECT_EQ(now->listed("R:\\gone"), 1);
}

} // namespace
} // namespace vumo::core::index
