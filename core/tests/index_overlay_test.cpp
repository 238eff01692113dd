#include "core/index/overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vumo::core::index {
namespace {

EntryMeta file_of(uint64_t size) { return { .size = size, .modified = 1'700'000'000 }; }
EntryMeta const folder_meta { .is_folder = true };

TEST(IndexOverlay, KeysCompareByComponents)
{
    struct {
        std::string_view a;
        std::string_view b;
        bool same;
    } const cases[] = {
        { "C:\\Users\\ann", "C:/Users//ann", true },
        { "C:\\Users\\ann\\", "C:\\Users\\ann", true },
        { "\\\\server\\share\\x", "\\\\server\\share/x", true },
        { "C:\\Users\\Ann", "C:\\Users\\ann", false }, // letter case counts
        { "C:\\a", "C:a", false }, // rooted or relative to the drive's current folder
        { "C:\\a", "D:\\a", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " | " << c.b);
        EXPECT_EQ(overlay_key(c.a) == overlay_key(c.b), c.same);
    }
    EXPECT_EQ(overlay_key("C:/Users//ann/"), "C:\\Users\\ann");
}

TEST(IndexOverlay, RemovalsHideWhatLiesBelow)
{
    IndexOverlay overlay;
    EXPECT_FALSE(is_removed(overlay, "C:\\"));
    record_change(overlay, "C:\\docs\\a.txt", file_of(1));
    record_change(overlay, "C:\\docs", std::nullopt);
    // The upsert below the removed folder stays, hidden.
    EXPECT_TRUE(overlay.upserts.contains("C:\\docs\\a.txt"));
    struct {
        std::string_view path;
        bool removed;
    } const cases[] = {
        { "C:\\docs", true },
        { "C:/docs/a.txt", true },
        { "C:\\docs\\deep\\er\\b", true },
        { "C:\\DOCS\\a.txt", false },
        { "C:\\docs2", false },
        { "C:\\", false },
        { "D:\\docs", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(is_removed(overlay, c.path), c.removed);
    }

    // Adding a path back clears its own removal only: a removed ancestor still hides it.
    record_change(overlay, "C:\\docs\\a.txt", std::nullopt);
    record_change(overlay, "C:\\docs\\a.txt", file_of(2));
    EXPECT_FALSE(overlay.removals.contains("C:\\docs\\a.txt"));
    EXPECT_TRUE(is_removed(overlay, "C:\\docs\\a.txt"));
    record_change(overlay, "C:\\docs", folder_meta);
    EXPECT_FALSE(is_removed(overlay, "C:\\docs\\a.txt"));
    EXPECT_TRUE(overlay.removals.empty());

    // A drive root can be removed too.
    record_change(overlay, "E:\\", std::nullopt);
    EXPECT_TRUE(is_removed(overlay, "E:\\x\\y"));
    EXPECT_TRUE(is_removed(overlay, "E:/"));
}

TEST(IndexOverlay, LaterChangesReplaceEarlierOnes)
{
    IndexOverlay overlay;
    record_change(overlay, "C:\\a", file_of(1));
    record_change(overlay, "C:/a", file_of(2));
    EXPECT_EQ(overlay.stamp, 2u);
    ASSERT_EQ(overlay.upserts.size(), 1u);
    EXPECT_EQ(overlay.upserts.at("C:\\a"), (OverlayEntry { file_of(2), 2 }));

    record_change(overlay, "C:\\a", std::nullopt);
    EXPECT_TRUE(overlay.upserts.empty());
    EXPECT_EQ(overlay.removals.at("C:\\a"), 3u);
    record_change(overlay, "C:\\a", file_of(4));
    EXPECT_TRUE(overlay.removals.empty());
    EXPECT_EQ(overlay.upserts.at("C:\\a").stamp, 4u);
}

TEST(IndexOverlay, PruningKeepsWhatTheMergeDidNotHold)
{
    IndexOverlay overlay;
    record_change(overlay, "C:\\merged", file_of(1)); // 1
    record_change(overlay, "C:\\unplaced", file_of(1)); // 2
    record_change(overlay, "C:\\gone", std::nullopt); // 3
    record_change(overlay, "C:\\gone too", std::nullopt); // 4
    IndexOverlay const snapshot = overlay;
    record_change(overlay, "C:\\later", file_of(1)); // 5
    record_change(overlay, "C:\\later gone", std::nullopt); // 6

    std::vector<std::string> const keep = { "C:/unplaced", "C:\\gone" };
    prune_through(overlay, snapshot.stamp, keep);
    std::vector<std::string> upserts;
    for (auto const& [path, entry] : overlay.upserts)
        upserts.push_back(path);
    std::sort(upserts.begin(), upserts.end());
    EXPECT_EQ(upserts, (std::vector<std::string> { "C:\\later", "C:\\unplaced" }));
    // Removals are never kept back.
    ASSERT_EQ(overlay.removals.size(), 1u);
    EXPECT_TRUE(overlay.removals.contains("C:\\later gone"));
    EXPECT_EQ(overlay.stamp, 6u);

    prune_through(overlay, overlay.stamp, {});
    EXPECT_TRUE(overlay.upserts.empty());
    EXPECT_TRUE(overlay.removals.empty());
}

} // namespace
} // namespace vumo::core::index
