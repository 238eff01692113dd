#include "core/index/merge.h"
#include "core/tests/index_by_path.h"

#include <gtest/gtest.h>

#include <map>

namespace vumo::core::index {
namespace {

// The root C: holds Users (with Readme of 10 bytes, and docs with a.txt and sub with deep.txt),
// node_modules and excluded (both summarised), link (to a folder), f2d (a file) and d2f (a folder
// with inner in it).
GlobalIndex base_index()
{
    GlobalIndex index;
    index.roots = { "C:\\" };
    index.generation = 500;
    index.settings_fingerprint = 77;
    index.journal_cursors = { Cursor { 9, 1234 } };
    push_entry(index, no_parent, "C:\\", kind::folder, 0, 0, 0); // 0
    push_entry(index, 0, "Users", kind::folder, 0, 100, 0); // 1
    push_entry(index, 1, "Readme", 0, 10, 100, 0x20); // 2
    push_entry(index, 1, "docs", kind::folder, 0, 100, 0); // 3
    push_entry(index, 3, "a.txt", 0, 1, 100, 0); // 4
    push_entry(index, 3, "sub", kind::folder, 0, 100, 0); // 5
    push_entry(index, 5, "deep.txt", 0, 1, 100, 0); // 6
    push_entry(index, 0, "node_modules", kind::folder | kind::not_indexed, 0, 100, 0); // 7
    push_entry(index, 0, "excluded", kind::folder | kind::not_indexed, 0, 100, 0); // 8
    push_entry(index, 0, "link", kind::folder | kind::link, 0, 100, 0); // 9
    push_entry(index, 0, "f2d", 0, 5, 100, 0); // 10
    push_entry(index, 0, "d2f", kind::folder, 0, 100, 0); // 11
    push_entry(index, 11, "inner", 0, 1, 100, 0); // 12
    for (uint32_t folder : { 7u, 8u }) {
        index.summary_entries.push(folder);
        for (size_t v = 0; v < summary_value_count; ++v)
            index.summary_values.push(folder * 100 + v);
    }
    return index;
}

using indexed::by_path;
using indexed::Seen;

EntryMeta file_meta(uint64_t size, uint64_t modified = 200) { return { size, modified, 0x20, false, false, false }; }
EntryMeta folder_meta(uint64_t modified = 200) { return { 0, modified, 0, true, false, false }; }

struct Merge {
    IndexOverlay overlay;
    IndexBuildSettings settings;
    std::atomic<bool> stop { false };

    Merge& upsert(std::string_view path, EntryMeta const& meta)
    {
        record_change(overlay, path, meta);
        return *this;
    }
    Merge& remove(std::string_view path)
    {
        record_change(overlay, path, std::nullopt);
        return *this;
    }
    MergeOutcome run(GlobalIndex const& base)
    {
        auto outcome = merge_change_batch(base, overlay, settings, stop);
        EXPECT_TRUE(outcome);
        return outcome ? std::move(*outcome) : MergeOutcome {};
    }
};

TEST(IndexMerge, NothingToMergeCopiesTheIndex)
{
    auto base = base_index();
    base.child_lists.emplace();
    auto const outcome = Merge().upsert("C:\\", folder_meta()).run(base);
    auto const& index = outcome.index;
    EXPECT_TRUE(outcome.unresolved.empty());
    EXPECT_EQ(index.generation, 501u);
    EXPECT_FALSE(index.child_lists);
    EXPECT_FALSE(index.name_dedup);
    EXPECT_EQ(index.roots, base.roots);
    EXPECT_EQ(index.journal_cursors, base.journal_cursors);
    EXPECT_EQ(index.settings_fingerprint, 77u);
    auto const same = [](auto const& a, auto const& b) {
        return std::equal(a.as_slice().begin(), a.as_slice().end(), b.as_slice().begin(), b.as_slice().end());
    };
    EXPECT_TRUE(same(index.entries, base.entries));
    EXPECT_TRUE(same(index.sizes, base.sizes));
    EXPECT_TRUE(same(index.names, base.names));
    EXPECT_TRUE(same(index.summary_entries, base.summary_entries));
    EXPECT_TRUE(same(index.summary_values, base.summary_values));
    EXPECT_EQ(index.name_record_count, base.name_record_count);
}

TEST(IndexMerge, RemovalsRenamesAndLetterCase)
{
    auto const base = base_index();
    Merge merge;
    merge.remove("C:\\Users\\docs")
        .upsert("C:\\Users\\docs\\sub\\new.txt", file_meta(1)) // below the removal: gone quietly
        .upsert("C:\\Users\\papers", folder_meta()) // the other half of a rename
        .upsert("c:/users/README", file_meta(20, 300))
        .remove("C:\\Users\\Readme") // the old spelling reaches the same node
        .upsert("C:\\Users\\big.iso", file_meta(0x1'0000'0000))
        .remove("C:\\excluded")
        .upsert("C:\\node_modules", folder_meta(400));
    auto const outcome = merge.run(base);
    auto const seen = by_path(outcome.index);
    EXPECT_TRUE(outcome.unresolved.empty());

    for (auto path : { "C:\\Users\\docs", "C:\\Users\\docs\\a.txt", "C:\\Users\\docs\\sub\\deep.txt",
             "C:\\Users\\docs\\sub\\new.txt", "C:\\Users\\Readme", "C:\\excluded" }) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(seen.contains(path));
    }
    // The README update stays in its old place, now with its new spelling.
    ASSERT_TRUE(seen.contains("C:\\Users\\README"));
    EXPECT_EQ(seen.at("C:\\Users\\README").entry, 2u);
    EXPECT_EQ(seen.at("C:\\Users\\README").size, 20u);
    EXPECT_EQ(seen.at("C:\\Users\\README").mtime, 300u);
    EXPECT_EQ(seen.at("C:\\Users\\papers").kind, kind::folder);
    EXPECT_GT(seen.at("C:\\Users\\papers").entry, seen.at("C:\\d2f\\inner").entry);
    EXPECT_EQ(seen.at("C:\\Users\\big.iso").size, 0x1'0000'0000u);
    // The old record of "Readme" stays in the arena; "README" got one of its own.
    EXPECT_GT(outcome.index.names.size(), base.names.size());

    // A summary goes with its removed folder and stays with one that only changed its time.
    uint32_t const modules = seen.at("C:\\node_modules").entry;
    EXPECT_EQ(seen.at("C:\\node_modules").kind, kind::folder | kind::not_indexed);
    EXPECT_EQ(seen.at("C:\\node_modules").mtime, 400u);
    ASSERT_EQ(outcome.index.summary_entries.size(), 1u);
    EXPECT_EQ(outcome.index.summary_entries[0], modules);
    EXPECT_EQ(outcome.index.summary_values[0], 700u);
    EXPECT_EQ(outcome.index.summary_values.size(), summary_value_count);
}

TEST(IndexMerge, KindChanges)
{
    Merge merge;
    merge.upsert("C:\\d2f", file_meta(3))
        .upsert("C:\\f2d", folder_meta())
        .upsert("C:\\f2d\\child.txt", file_meta(4))
        .upsert("C:\\Users\\Readme", { 10, 100, 0x22, false, true, true });
    auto const outcome = merge.run(base_index());
    auto const seen = by_path(outcome.index);
    EXPECT_TRUE(outcome.unresolved.empty());
    EXPECT_EQ(seen.at("C:\\d2f").kind, 0);
    EXPECT_EQ(seen.at("C:\\d2f").size, 3u);
    EXPECT_FALSE(seen.contains("C:\\d2f\\inner"));
    EXPECT_EQ(seen.at("C:\\f2d").kind, kind::folder);
    EXPECT_EQ(seen.at("C:\\f2d\\child.txt").size, 4u);
    EXPECT_EQ(seen.at("C:\\Users\\Readme").kind, kind::hidden | kind::not_indexed);
}

TEST(IndexMerge, NewFoldersAndChangesWithNoPlace)
{
    Merge merge;
    merge.settings.skip_build_dirs = true;
    merge.settings.excluded_paths = { "c:\\users\\private" };
    merge.upsert("C:\\Users\\.git", folder_meta())
        .upsert("C:\\Users\\$RECYCLE.BIN", folder_meta())
        .upsert("C:\\Users\\Private", folder_meta())
        .upsert("C:\\Users\\src", folder_meta())
        .upsert("C:\\Users\\src\\main.cpp", file_meta(2))
        .upsert("C:\\node_modules\\x.js", file_meta(1))
        .upsert("C:\\link\\y", file_meta(1))
        .upsert("C:\\nowhere\\z", file_meta(1))
        .upsert("D:\\other", file_meta(1));
    auto const outcome = merge.run(base_index());
    auto const seen = by_path(outcome.index);

    struct {
        char const* path;
        uint8_t kind;
    } const cases[] = {
        { "C:\\Users\\.git", kind::folder | kind::not_indexed },
        { "C:\\Users\\$RECYCLE.BIN", kind::folder | kind::not_indexed },
        { "C:\\Users\\Private", kind::folder | kind::not_indexed },
        { "C:\\Users\\src", kind::folder },
        { "C:\\Users\\src\\main.cpp", 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(seen.contains(c.path));
        EXPECT_EQ(seen.at(c.path).kind, c.kind);
    }
    EXPECT_EQ(outcome.index.summary_entries.size(), 2u); // no slots for new folders
    // A path outside every root is no concern of this index.
    EXPECT_EQ(
        outcome.unresolved, (std::vector<std::string> { "C:\\link\\y", "C:\\node_modules\\x.js", "C:\\nowhere\\z" }));
}

TEST(IndexMerge, StopOrNamesTooLongFail)
{
    Merge stopped;
    stopped.stop = true;
    EXPECT_FALSE(merge_change_batch(base_index(), stopped.overlay, stopped.settings, stopped.stop));

    // An existing entry cannot take a name that no record can hold; a new one is left unresolved.
    Merge renamed;
    renamed.upsert("C:\\Users\\" + std::string(max_name_bytes + 1, 'R'), file_meta(1));
    auto const outcome = merge_change_batch(base_index(), renamed.overlay, renamed.settings, renamed.stop);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->unresolved.size(), 1u);
}

} // namespace
} // namespace vumo::core::index
