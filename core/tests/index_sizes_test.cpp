#include "core/index/sizes.h"
#include "core/index/tree.h"
#include "core/tests/index_from_paths.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace vumo::core::index {
namespace {

constexpr uint64_t max_u64 = std::numeric_limits<uint64_t>::max();

TEST(IndexSizes, ClassifyFileSize)
{
    struct {
        std::string_view name;
        uint64_t size;
        uint64_t cluster;
        bool offline;
        uint64_t allocated;
        size_t size_class;
    } const cases[] = {
        { "photo.JPG", 5000, 4096, false, 8192, 2 }, { "exact.mp4", 8192, 4096, false, 8192, 1 },
        { "empty.mp4", 0, 4096, false, 0, 1 },
        { "raw.mp4", 5000, 0, false, 5000, 1 }, // no allocation unit: the size itself
        { "cloud.mp4", 5000, 4096, true, 0, 1 }, // offline data takes no room
        { "backup.jpg.ZIP", 10, 512, false, 512, 5 }, // the last extension, folded
        { ".py", 1, 4096, false, 4096, 0 }, // a leading dot starts the extension
        { "README", 1, 4096, false, 4096, 6 }, { "bad.\xff\xfe", 1, 4096, false, 4096, 6 },
        { "huge.mp4", max_u64 - 10, 4096, false, max_u64, 1 }, // rounding up saturates
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        FolderStats stats;
        stats.files = 2;
        classify_file_size(stats, c.name, c.size, c.cluster, c.offline);
        FolderStats expected;
        expected.bytes = c.size;
        expected.allocated = c.allocated;
        expected.files = 3;
        expected.class_bytes[c.size_class] = c.size;
        EXPECT_EQ(stats, expected);
    }
}

FolderStats stats_with_bytes(uint64_t bytes)
{
    FolderStats stats;
    stats.bytes = bytes;
    return stats;
}

TEST(IndexSizes, CachedFolderSize)
{
    FolderStats const summary = stats_with_bytes(100);
    FolderStats const walked_4k = stats_with_bytes(200);
    FolderStats const walked_8k = stats_with_bytes(300);

    FolderSizeCache cache;
    // Stats computed in folders the service has seen no change in.
    store_computed_folder_size(cache, "C:\\Quiet", 0, 4096, walked_4k);
    store_computed_folder_size(cache, "C:\\Wide", 0, 8192, walked_8k);
    // A change, then a walk that began at that very stamp.
    record_folder_change(cache, "C:\\Fresh");
    store_computed_folder_size(cache, "c:/fresh/", cache.stamp_counter, 4096, walked_4k);
    // A walk that began, then a change in the folder.
    uint64_t const before = cache.stamp_counter;
    record_folder_change(cache, "C:\\Stale");
    cache.computed["c:\\stale"] = { before, 4096, walked_4k };
    // Changed, never walked.
    record_folder_change(cache, "C:\\Changed");

    struct {
        std::string_view path;
        ClusterCheck check;
        uint64_t cluster;
        std::optional<FolderStats> expected;
    } const cases[] = {
        { "C:\\Quiet", ClusterCheck::No, 0, summary }, // unchanged: the summary, whatever was computed
        { "C:\\Quiet", ClusterCheck::Yes, 4096, summary }, // the summary's own unit
        { "C:\\Quiet", ClusterCheck::Yes, 8192, std::nullopt }, // computed with another unit
        { "C:\\Wide", ClusterCheck::Yes, 8192, walked_8k },
        { "C:\\Nothing", ClusterCheck::Yes, 512, std::nullopt },
        { "C:\\FRESH", ClusterCheck::No, 0, walked_4k }, // equal stamps are current
        { "C:\\Fresh", ClusterCheck::Yes, 8192, std::nullopt },
        { "C:\\Stale", ClusterCheck::No, 0, std::nullopt },
        { "C:\\Changed", ClusterCheck::No, 0, std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.path));
        EXPECT_EQ(cached_folder_size(cache, c.path, summary, c.check, c.cluster), c.expected);
    }
}

TEST(IndexSizes, StoreSkipsWalksOvertakenByAChange)
{
    FolderSizeCache cache;
    uint64_t const start = cache.stamp_counter;
    record_folder_change(cache, "C:\\Folder\\");
    record_folder_change(cache, "C:\\Other");
    EXPECT_EQ(cache.change_stamps.at("c:\\folder"), 1u);
    EXPECT_EQ(cache.change_stamps.at("c:\\other"), 2u);
    store_computed_folder_size(cache, "C:\\FOLDER", start, 4096, stats_with_bytes(1));
    EXPECT_TRUE(cache.computed.empty());
    store_computed_folder_size(cache, "C:\\FOLDER", 1, 4096, stats_with_bytes(1));
    EXPECT_EQ(cache.computed.at("c:\\folder").stats, stats_with_bytes(1));
}

TEST(IndexSizes, ReadyForFolderSizes)
{
    IndexReadiness readiness;
    readiness.root_index_states.with_locked([](auto& states) { states = { 2, 1, 0, 1 }; });
    readiness.root_follow_states.with_locked([](auto& states) { states = { 1, 0, 1 }; });
    bool const expected[] = { true, false, false, false, false };
    for (size_t root = 0; root < std::size(expected); ++root) {
        SCOPED_TRACE(root);
        EXPECT_EQ(ready_for_folder_sizes(readiness, root), expected[root]);
    }
}

using from_paths::add_items;
using from_paths::add_summary;

constexpr uint64_t large = 5'000'000'000;

// Siblings' contents interleave, as a walk with several workers leaves them.
GlobalIndex sized_index(bool child_lists)
{
    GlobalIndex index;
    auto const entries = add_items(index,
        {
            { "C:\\", kind::folder },
            { "C:\\before", kind::folder },
            { "C:\\before\\old.txt", 0, 1 },
            { "C:\\top", kind::folder },
            { "C:\\top\\a.txt", 0, 10 },
            { "C:\\top\\b.MP4", kind::not_indexed, 20 }, // offline
            { "C:\\top\\sub1", kind::folder },
            { "C:\\top\\sub2", kind::folder },
            { "C:\\top\\sub1\\x.jpg", 0, 100 },
            { "C:\\top\\sub1\\deep", kind::folder },
            { "C:\\top\\sub2\\late.txt", 0, 3 },
            { "C:\\top\\sub1\\deep\\y.zip", 0, 1000 },
            { "C:\\top\\sub1\\link", kind::folder | kind::link },
            { "C:\\top\\sub1\\deep\\flink", kind::link, 5 },
            { "C:\\top\\sub1\\skipped", kind::folder | kind::not_indexed },
            { "C:\\top\\sub1\\summed", kind::folder | kind::not_indexed },
            { "C:\\top\\nm", kind::folder | kind::not_indexed },
            { "C:\\top\\big", kind::folder },
            { "C:\\top\\big\\huge.iso", 0, large },
            { "C:\\top\\empty", kind::folder },
            { "C:\\other", kind::folder },
            { "C:\\other\\z.txt", 0, 7 },
            { "D:\\", kind::folder },
            { "D:\\data", kind::folder },
            { "D:\\data\\f", 0, 1 },
        });
    add_summary(index, entries.at("C:\\top\\sub1\\summed"), 500);
    add_summary(index, entries.at("C:\\top\\nm"), UINT64_MAX); // unusable
    if (child_lists)
        index.child_lists = make_child_lists(index);
    return index;
}

FolderStats summary_stats(uint64_t bytes)
{
    std::array<uint64_t, summary_value_count> values {};
    for (size_t v = 0; v < values.size(); ++v)
        values[v] = v == 0 ? bytes : bytes + v;
    return folder_stats_of_summary(values);
}

SubfolderSizes subfolder(std::string name, uint64_t bytes, uint64_t files, std::vector<std::string> walk = {},
    std::vector<SummarizedFolder> summarized = {})
{
    SubfolderSizes sizes;
    sizes.name = std::move(name);
    sizes.walk_paths = std::move(walk);
    sizes.summarized = std::move(summarized);
    sizes.totals = { bytes, files, FolderTotals::complete };
    return sizes;
}

std::atomic<bool> const not_cancelled = false;

TEST(IndexFolderSizes, SubfolderTotalsWithAndWithoutChildLists)
{
    for (bool child_lists : { false, true }) {
        SCOPED_TRACE(child_lists ? "child lists" : "scan");
        GlobalIndex const index = sized_index(child_lists);
        auto const sizes = index_folder_sizes(index, "c:\\TOP\\", {}, SizeDetail::Totals, 4096, not_cancelled);
        ASSERT_TRUE(sizes);
        EXPECT_EQ(sizes->own, FolderStats {}); // files directly inside count only in detail
        std::vector<SubfolderSizes> const expected = {
            subfolder(
                "sub1", 1100, 2, { "C:\\top\\sub1\\skipped" }, { { "C:\\top\\sub1\\summed", summary_stats(500) } }),
            subfolder("sub2", 3, 1),
            subfolder("nm", 0, 0, { "C:\\top\\nm" }),
            subfolder("big", large, 1),
            subfolder("empty", 0, 0),
        };
        EXPECT_EQ(sizes->subfolders, expected);

        auto const leaf = index_folder_sizes(index, "C:\\top\\empty", {}, SizeDetail::Totals, 0, not_cancelled);
        ASSERT_TRUE(leaf);
        EXPECT_TRUE(leaf->subfolders.empty());
        auto const other_root = index_folder_sizes(index, "D:\\", {}, SizeDetail::Totals, 0, not_cancelled);
        ASSERT_TRUE(other_root);
        ASSERT_EQ(other_root->subfolders.size(), 1u);
        EXPECT_EQ(other_root->subfolders[0], subfolder("data", 1, 1));
    }
}

TEST(IndexFolderSizes, DetailedStats)
{
    GlobalIndex const index = sized_index(true);
    auto const sizes = index_folder_sizes(index, "C:\\top", {}, SizeDetail::Detailed, 4096, not_cancelled);
    ASSERT_TRUE(sizes);
    FolderStats own;
    own.bytes = 30;
    own.allocated = 4096; // the offline video takes no room
    own.files = 2;
    own.folders = 5;
    own.class_bytes[3] = 10;
    own.class_bytes[1] = 20;
    EXPECT_EQ(sizes->own, own);

    ASSERT_EQ(sizes->subfolders.size(), 5u);
    FolderStats sub1;
    sub1.bytes = 1100;
    sub1.allocated = 8192;
    sub1.files = 2;
    sub1.folders = 3; // deep, skipped and summed; the link is no folder of its own
    sub1.class_bytes[2] = 100;
    sub1.class_bytes[5] = 1000;
    EXPECT_EQ(sizes->subfolders[0].stats, sub1);
    EXPECT_EQ(sizes->subfolders[0].totals, (FolderTotals { 1100, 2, FolderTotals::complete }));
    EXPECT_EQ(sizes->subfolders[3].stats.allocated, large - large % 4096 + 4096);
}

TEST(IndexFolderSizes, OverlayChangesApplied)
{
    IndexOverlay overlay;
    auto file = [](uint64_t size) { return EntryMeta { .size = size }; };
    record_change(overlay, "C:\\top\\sub1\\deep", std::nullopt); // and y.zip below it
    record_change(overlay, "C:\\top\\sub1\\deep\\again.txt", file(70)); // below a removed folder
    record_change(overlay, "C:\\TOP\\SUB1\\X.JPG", file(7)); // changed: counted once, new size
    record_change(overlay, "C:\\top\\sub2\\new.txt", file(4));
    record_change(overlay, "C:\\top\\fresh\\inner\\f.txt", file(9)); // a subfolder the index lacks
    record_change(overlay, "C:\\top\\fresh\\inner", EntryMeta { .is_folder = true });
    record_change(overlay, "C:\\top\\sub1\\skipped\\w.txt", file(50)); // the walk covers it
    record_change(overlay, "C:\\top\\sub1\\summed\\s.txt", file(60)); // the summary covers it
    record_change(overlay, "C:\\top\\nm\\q", file(80));
    record_change(overlay, "C:\\top\\big\\huge.iso", std::nullopt);
    record_change(overlay, "C:\\top\\c.txt", file(11)); // directly inside: detail only
    record_change(overlay, "C:\\other\\z.txt", file(1000)); // elsewhere
    for (bool child_lists : { false, true }) {
        SCOPED_TRACE(child_lists ? "child lists" : "scan");
        GlobalIndex const index = sized_index(child_lists);
        IndexOverlay const view = overlay_view_for_folder(overlay, "C:\\top");
        auto const sizes = index_folder_sizes(index, "C:\\top", view, SizeDetail::Totals, 4096, not_cancelled);
        ASSERT_TRUE(sizes);
        std::vector<SubfolderSizes> const expected = {
            subfolder("sub1", 7, 1, { "C:\\top\\sub1\\skipped" }, { { "C:\\top\\sub1\\summed", summary_stats(500) } }),
            subfolder("sub2", 7, 2),
            subfolder("nm", 0, 0, { "C:\\top\\nm" }),
            subfolder("big", 0, 0),
            subfolder("empty", 0, 0),
            subfolder("fresh", 9, 1),
        };
        EXPECT_EQ(sizes->subfolders, expected);

        auto const detailed = index_folder_sizes(index, "C:\\top", view, SizeDetail::Detailed, 0, not_cancelled);
        ASSERT_TRUE(detailed);
        EXPECT_EQ(detailed->own.bytes, 41u);
        EXPECT_EQ(detailed->own.files, 3u);
        EXPECT_EQ(detailed->subfolders[0].stats.folders, 2u); // the removed folder is gone
    }
}

TEST(IndexFolderSizes, FoldersTheIndexCannotAnswerFor)
{
    IndexOverlay removed_above;
    record_change(removed_above, "C:\\top", std::nullopt);
    std::atomic<bool> const cancelled = true;
    struct {
        std::string_view folder;
        IndexOverlay const* overlay;
        std::atomic<bool> const& cancel;
    } const cases[] = {
        { "C:\\missing", nullptr, not_cancelled },
        { "C:\\top\\sub1\\link", nullptr, not_cancelled },
        { "C:\\top\\nm", nullptr, not_cancelled }, // its contents are not indexed
        { "E:\\data", nullptr, not_cancelled },
        { "C:\\top\\sub1", &removed_above, not_cancelled },
        { "C:\\top", nullptr, cancelled },
    };
    for (bool child_lists : { false, true }) {
        GlobalIndex const index = sized_index(child_lists);
        for (auto const& c : cases) {
            SCOPED_TRACE(std::string(c.folder) + (child_lists ? " child lists" : " scan"));
            IndexOverlay const view = c.overlay ? overlay_view_for_folder(*c.overlay, c.folder) : IndexOverlay {};
            EXPECT_FALSE(index_folder_sizes(index, c.folder, view, SizeDetail::Totals, 0, c.cancel));
        }
    }
}

TEST(IndexFolderSizes, ResolveFolderEntry)
{
    struct {
        std::string_view path;
        ResolvedEntry expected;
    } const cases[] = {
        { "C:\\", { true, 0 } },
        { "c:\\TOP\\Sub1\\deep", { true, 9 } },
        { "C:/top/sub1/", { true, 6 } },
        { "D:\\data", { true, 23 } },
        { "C:\\top\\sub1\\link", { false, 12 } },
        { "C:\\top\\nm", { false, 16 } },
        { "C:\\top\\missing\\below", { false, 3 } },
        { "E:\\", { false, 0 } },
    };
    for (bool child_lists : { false, true }) {
        GlobalIndex const index = sized_index(child_lists);
        for (auto const& c : cases) {
            SCOPED_TRACE(std::string(c.path) + (child_lists ? " child lists" : " scan"));
            auto const resolved = resolve_folder_entry(index, c.path, not_cancelled);
            EXPECT_EQ(resolved.found, c.expected.found);
            EXPECT_EQ(resolved.entry, c.expected.entry);
        }
    }
    std::atomic<bool> const cancelled = true;
    EXPECT_FALSE(resolve_folder_entry(sized_index(false), "C:\\top", cancelled).found);
}

TEST(IndexFolderSizes, OverlayViewForFolder)
{
    IndexOverlay overlay;
    EntryMeta const meta { .size = 1 };
    record_change(overlay, "C:\\top\\sub1\\a", meta);
    record_change(overlay, "C:\\top\\sub1", meta);
    record_change(overlay, "C:\\top\\sub10\\b", meta); // a name that only starts alike
    record_change(overlay, "C:\\top\\c", meta);
    record_change(overlay, "C:\\top\\sub1\\gone", std::nullopt);
    record_change(overlay, "C:\\top\\sub2", std::nullopt);
    IndexOverlay const view = overlay_view_for_folder(overlay, "C:\\top\\sub1");
    std::vector<std::string> upserts, removals;
    for (auto const& [path, upsert] : view.upserts)
        upserts.push_back(path);
    for (auto const& [path, stamp] : view.removals)
        removals.push_back(path);
    std::sort(upserts.begin(), upserts.end());
    EXPECT_EQ(upserts, (std::vector<std::string> { "C:\\top\\sub1", "C:\\top\\sub1\\a" }));
    EXPECT_EQ(removals, std::vector<std::string> { "C:\\top\\sub1\\gone" });
    EXPECT_EQ(view.stamp, overlay.stamp);

    // The removal of an ancestor comes along, so that the view hides the folder too.
    record_change(overlay, "C:\\top", std::nullopt);
    EXPECT_TRUE(is_removed(overlay_view_for_folder(overlay, "C:\\top\\sub1\\deeper"), "C:\\top\\sub1\\deeper"));
    record_change(overlay, "C:\\", std::nullopt);
    EXPECT_EQ(overlay_view_for_folder(overlay, "D:\\x").removals.size(), 0u);
    EXPECT_EQ(overlay_view_for_folder(overlay, "C:\\top\\x").removals.size(), 2u);
}

} // namespace
} // namespace vumo::core::index
