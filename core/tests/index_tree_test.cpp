#include "core/index/tree.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace vumo::core::index {
namespace {

std::vector<uint32_t> list(std::span<uint32_t const> values) { return { values.begin(), values.end() }; }

TEST(IndexChildLists, Tables)
{
    GlobalIndex empty;
    auto const none = make_child_lists(empty);
    EXPECT_TRUE(none.parent_bits.empty());
    EXPECT_EQ(none.child_offsets, std::vector<uint32_t> { 0 });
    EXPECT_TRUE(none.children.empty());
    EXPECT_TRUE(none.root_entries.empty());

    GlobalIndex small;
    push_entry(small, no_parent, "C:\\", kind::folder, 0, 0, 0);
    for (auto name : { "a", "b", "c" })
        push_entry(small, 0, name, 0, 0, 0, 0);
    auto const lists = make_child_lists(small);
    EXPECT_EQ(lists.root_entries, std::vector<uint32_t> { 0 });
    EXPECT_EQ(lists.parent_bits, std::vector<uint64_t> { 1 });
    EXPECT_EQ(lists.word_ranks, std::vector<uint32_t> { 0 });
    EXPECT_EQ(lists.child_offsets, (std::vector<uint32_t> { 0, 3 }));
    EXPECT_EQ(lists.children, (std::vector<uint32_t> { 1, 2, 3 }));

    // Parents 3 and 65 across two bitmap words, children interleaved in entry order, a second root.
    GlobalIndex wide;
    push_entry(wide, no_parent, "C:\\", kind::folder, 0, 0, 0);
    for (uint32_t e = 1; e < 66; ++e)
        push_entry(wide, 0, "f", kind::folder, 0, 0, 0);
    push_entry(wide, 65, "x", 0, 0, 0, 0); // 66
    push_entry(wide, 3, "y", 0, 0, 0, 0); // 67
    push_entry(wide, 65, "z", 0, 0, 0, 0); // 68
    push_entry(wide, no_parent, "D:\\", kind::folder, 0, 0, 0); // 69
    auto const two = make_child_lists(wide);
    EXPECT_EQ(two.root_entries, (std::vector<uint32_t> { 0, 69 }));
    EXPECT_EQ(list(two.children_of(65)), (std::vector<uint32_t> { 66, 68 }));
    EXPECT_EQ(list(two.children_of(3)), std::vector<uint32_t> { 67 });
    EXPECT_EQ(two.children_of(0).size(), 65u);
    EXPECT_TRUE(two.children_of(66).empty());
    EXPECT_TRUE(two.children_of(5000).empty());
}

TEST(IndexChildLists, InstallReplacesForLaterReadersOnly)
{
    int changes = 0;
    InstalledIndex slot([&] { ++changes; });
    EXPECT_FALSE(slot.current());
    GlobalIndex first;
    push_entry(first, no_parent, "C:\\", kind::folder, 0, 0, 0);
    install_index(slot, std::move(first));
    auto const reader = slot.current();
    ASSERT_TRUE(reader && reader->child_lists);
    install_index(slot, GlobalIndex {});
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(reader->entry_count(), 1u);
    EXPECT_EQ(entry_name(*reader, 0), "C:\\");
    EXPECT_EQ(slot.current()->entry_count(), 0u);
}

struct Tree {
    GlobalIndex index;
    uint32_t add(uint32_t parent, std::string_view name, uint8_t flags = kind::folder)
    {
        return push_entry(index, parent, name, flags, 0, 0, 0).entry;
    }
};

std::vector<std::pair<std::string, std::vector<std::string>>> walk(
    GlobalIndex const& index, std::vector<std::string> const& folders, bool cancelled = false)
{
    std::atomic<bool> cancel = cancelled;
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (auto const& folder : walk_index_subtrees(index, folders, cancel)) {
        std::vector<std::string> names;
        for (auto const& child : folder.children)
            names.push_back(child.name + (child.is_folder ? "\\" : ""));
        out.emplace_back(folder.path, names);
    }
    return out;
}

TEST(IndexTreeWalk, FoldersAnsweredFromTheIndex)
{
    Tree t;
    t.index.roots = { "C:\\" };
    auto const c = t.add(no_parent, "C:\\");
    auto const data = t.add(c, "Data");
    t.add(data, "a.txt", 0);
    auto const sub = t.add(data, "Sub");
    t.add(sub, "deep.txt", 0);
    t.add(data, "link", kind::folder | kind::link);
    auto const build = t.add(c, "target", kind::folder | kind::not_indexed);
    t.add(c, "file.txt", 0);
    t.add(build, "ignored", 0);

    using Result = std::vector<std::pair<std::string, std::vector<std::string>>>;
    struct {
        char const* what;
        std::vector<std::string> folders;
        Result expect;
    } const cases[] = {
        { "a volume root", { "C:\\" }, Result { { "C:\\", { "Data\\", "target\\", "file.txt" } } } },
        { "a folder and its subfolder", { "c:\\data\\sub", "C:\\Data" },
            Result { { "c:\\data\\sub", { "deep.txt" } }, { "C:\\Data", { "a.txt", "Sub\\", "link\\" } } } },
        { "one folder spelt twice: the later request", { "C:\\Data", "c:\\data" },
            Result { { "c:\\data", { "a.txt", "Sub\\", "link\\" } } } },
        { "a file, a link and a folder not indexed", { "C:\\file.txt", "C:\\Data\\link", "C:\\target" }, Result {} },
        { "below no root", { "D:\\Data" }, Result {} },
        { "not in the index", { "C:\\Data\\none" }, Result {} },
        { "no request", {}, Result {} },
    };
    for (auto const& cs : cases) {
        SCOPED_TRACE(cs.what);
        EXPECT_EQ(walk(t.index, cs.folders), cs.expect);
    }
    EXPECT_TRUE(walk(t.index, { "C:\\" }, true).empty());
}

TEST(IndexTreeWalk, FoldersDifferingInCaseRestartTheList)
{
    Tree t;
    t.index.roots = { "C:\\" };
    auto const c = t.add(no_parent, "C:\\");
    auto const lower = t.add(c, "data");
    t.add(lower, "early", 0);
    auto const upper = t.add(c, "DATA");
    t.add(upper, "upper", 0);
    t.add(lower, "late", 0);
    EXPECT_EQ(walk(t.index, { "C:\\Data" }),
        (std::vector<std::pair<std::string, std::vector<std::string>>> { { "C:\\Data", { "upper", "late" } } }));
}

TEST(IndexTreeWalk, UnreadableNamesListEmpty)
{
    Tree t;
    t.index.roots = { "C:\\" };
    auto const c = t.add(no_parent, "C:\\");
    t.add(c, "x", 0);
    t.index.entries.owned()[1].name_offset = 3;
    EXPECT_EQ(walk(t.index, { "C:\\" }),
        (std::vector<std::pair<std::string, std::vector<std::string>>> { { "C:\\", { "" } } }));
}

} // namespace
} // namespace vumo::core::index
