#include "core/index/sizes.h"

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
        { "README", 1, 4096, false, 4096, 6 },
        { "bad.\xff\xfe", 1, 4096, false, 4096, 6 },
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

} // namespace
} // namespace vumo::core::index
