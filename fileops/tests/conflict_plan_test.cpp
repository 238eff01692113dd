// Planning the names of a copy or a move on real folders: clashes that differ only in case,
// folders merged to any depth, items put beside themselves, a stop, and (from hand-made facts) a
// link to a folder that must not be merged into.

#include "fileops/conflict_plan.h"

#include "core/fs/windows_file_system.h"
#include "core/location/remote_address.h"
#include "core/model/entry.h"
#include "core/tests/file_system_stub.h"
#include "fileops/tests/tree_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vumo::fileops {
namespace {

using test::ScratchFolder;

FileOpKind copy_of(std::vector<std::string> items, std::string dest)
{
    return FileOpKind::Copy { std::move(items), std::move(dest) };
}

ConflictPlan plan_of(FileOpKind const& request, OpProgress* progress = nullptr)
{
    auto plan = find_name_conflicts(request, *core::local_file_system(), progress);
    EXPECT_TRUE(plan);
    return plan ? std::move(*plan) : ConflictPlan { {}, {}, request, {}, false };
}

TEST(ConflictPlan, NamesThatDifferOnlyInCase)
{
    ScratchFolder scratch(test::temp_folder());
    std::string const first = scratch.join("one\\Report.TXT");
    std::string const second = scratch.join("two\\report.txt");
    test::write_file(first, "first");
    test::write_file(second, "second, longer");
    test::make_folder(scratch.join("dest"));
    auto const plan = plan_of(copy_of({ first, second }, scratch.join("dest")));
    ASSERT_EQ(plan.entries.size(), 2u);
    EXPECT_EQ(plan.entries[0], (PlanEntry { PlanEntry::Plain { first, scratch.join("dest") } }));
    EXPECT_EQ(plan.entries[1], (PlanEntry { PlanEntry::Conflict { 0, scratch.join("dest") } }));
    ASSERT_EQ(plan.conflicts.size(), 1u);
    EXPECT_EQ(plan.conflicts[0].source, second);
    EXPECT_EQ(plan.conflicts[0].existing.size, 5u); // the first source's facts
    EXPECT_EQ(plan.conflicts[0].incoming.size, 14u);
    EXPECT_FALSE(plan.conflicts[0].can_replace);
    EXPECT_FALSE(plan.merged);
}

TEST(ConflictPlan, FoldersMergeToAnyDepth)
{
    ScratchFolder scratch(test::temp_folder());
    std::string const source = scratch.join("src\\d");
    test::write_file(source + "\\new.txt", "n");
    test::write_file(source + "\\same.txt", "s");
    test::write_file(source + "\\e\\F.TXT", "deep");
    test::write_file(source + "\\file-onto-folder", "x");
    test::make_folder(source + "\\folder-onto-file");
    std::string const dest = scratch.join("dest");
    test::write_file(dest + "\\d\\same.txt", "old");
    test::write_file(dest + "\\d\\e\\f.txt", "old deep");
    test::make_folder(dest + "\\d\\file-onto-folder");
    test::write_file(dest + "\\d\\folder-onto-file", "y");

    auto const plan = plan_of(copy_of({ source }, dest));
    EXPECT_TRUE(plan.merged);
    std::vector<std::string> names;
    for (auto const& conflict : plan.conflicts)
        names.push_back(conflict.name + (conflict.can_replace ? " (replace)" : ""));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
        (std::vector<std::string> {
            "d\\e\\F.TXT (replace)", "d\\file-onto-folder", "d\\folder-onto-file", "d\\same.txt (replace)" }));
    ASSERT_EQ(plan.entries.size(), 1u);
    auto const* merge = std::get_if<PlanEntry::Merge>(&plan.entries[0].value);
    ASSERT_TRUE(merge);
    EXPECT_EQ(merge->source, source);
    auto const plain = std::find(merge->children.begin(), merge->children.end(),
        PlanEntry { PlanEntry::Plain { source + "\\new.txt", dest + "\\d" } });
    EXPECT_NE(plain, merge->children.end());
    EXPECT_TRUE(plan.taken.at(core::location_lookup_key(dest + "\\d")).contains("new.txt"));
}

TEST(ConflictPlan, AWholeSelectionTakesItsFactsFromOneListing)
{
    // Enough sources in one folder that the folder is listed for their facts instead of opening
    // each: the facts must be the same, and a source the listing lacks is looked up alone.
    ScratchFolder scratch(test::temp_folder());
    std::string const src = scratch.join("src");
    std::string const dest = scratch.join("dest");
    std::vector<std::string> items;
    for (int i = 0; i < 70; ++i) {
        items.push_back(src + "\\" + std::to_string(i) + ".txt");
        test::write_file(items.back(), std::string(static_cast<size_t>(i), 'x'));
    }
    items.push_back(src + "\\d");
    test::write_file(src + "\\d\\inner.txt", "inner");
    items.push_back(src + "\\vanished.txt");
    test::write_file(dest + "\\7.txt", "old");
    test::write_file(dest + "\\d\\inner.txt", "older");
    test::write_file(dest + "\\vanished.txt", "there");

    auto const plan = plan_of(copy_of(items, dest));
    ASSERT_EQ(plan.conflicts.size(), 3u);
    EXPECT_EQ(plan.conflicts[0].source, items[7]);
    EXPECT_EQ(plan.conflicts[0].incoming.size, 7u);
    EXPECT_TRUE(plan.conflicts[0].incoming.modified);
    EXPECT_TRUE(plan.conflicts[0].can_replace);
    EXPECT_EQ(plan.conflicts[1].name, "d\\inner.txt"); // the folder merged
    EXPECT_EQ(plan.conflicts[2].source, src + "\\vanished.txt");
    EXPECT_EQ(plan.conflicts[2].incoming, ConflictFacts {});
    EXPECT_FALSE(plan.conflicts[2].can_replace);
    EXPECT_TRUE(plan.merged);
}

TEST(ConflictPlan, BesideItselfStoppedAndOtherKinds)
{
    ScratchFolder scratch(test::temp_folder());
    std::string const item = scratch.join("here\\a.txt");
    test::write_file(item, "a");
    std::string const here = scratch.join("here");
    auto const copy = plan_of(copy_of({ item }, here));
    EXPECT_EQ(copy.entries, (std::vector<PlanEntry> { { PlanEntry::BesideOriginal { item, here } } }));
    EXPECT_TRUE(copy.conflicts.empty());
    auto const move = plan_of(FileOpKind::Move { { item }, here });
    EXPECT_TRUE(move.entries.empty());

    OpProgress progress;
    progress.stop_requested.store(true);
    EXPECT_FALSE(find_name_conflicts(copy_of({ item }, scratch.join("dest")), *core::local_file_system(), &progress));
    EXPECT_FALSE(progress.checking_names.load());

    auto const deletion = plan_of(FileOpKind::Delete { { item }, true });
    EXPECT_TRUE(deletion.entries.empty());
    EXPECT_TRUE(deletion.conflicts.empty());
}

// The destination holds a link to a folder; where it points decides whether a folder may merge.
class LinkedDestination final : public vumo::test::FileSystemStub {
public:
    std::string dest;
    std::string link_target;
    core::IoResult<std::unique_ptr<core::EntryReader>> read_dir(std::string_view path) const override
    {
        if (path != dest)
            return m_local->read_dir(path);
        class One final : public core::EntryReader {
        public:
            bool given = false;
            std::optional<core::IoResult<core::Entry>> next() override
            {
                if (std::exchange(given, true))
                    return std::nullopt;
                return core::new_entry("d", core::EntryKind::link(true), 0, 1000, 0);
            }
        };
        return std::unique_ptr<core::EntryReader>(std::make_unique<One>());
    }
    core::IoResult<core::Entry> stat(std::string_view path) const override { return m_local->stat(path); }
    core::IoResult<std::string> read_link(std::string_view) const override { return link_target; }

private:
    std::shared_ptr<core::WindowsFileSystem const> m_local = core::local_file_system();
};

TEST(ConflictPlan, ALinkToAFolderInTheWay)
{
    ScratchFolder scratch(test::temp_folder());
    std::string const source = scratch.join("src\\d");
    test::write_file(source + "\\f.txt", "f");
    test::make_folder(scratch.join("elsewhere"));
    test::make_folder(scratch.join("dest\\d")); // what the link shows when listed
    struct {
        char const* what;
        std::string target;
        bool merged;
    } const cases[] = {
        { "pointing elsewhere", scratch.join("elsewhere"), true },
        { "pointing into the source", source + "\\inner", false },
        { "pointing at a parent of the source", scratch.join("src"), false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        LinkedDestination files;
        files.dest = scratch.join("dest");
        files.link_target = c.target;
        auto const plan = find_name_conflicts(copy_of({ source }, files.dest), files, nullptr);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->merged, c.merged);
        EXPECT_EQ(plan->conflicts.size(), c.merged ? 0u : 1u);
    }
}

} // namespace
} // namespace vumo::fileops
