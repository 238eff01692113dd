#include "core/walk/tree.h"

#include "core/model/file_attributes.h"

#include <gtest/gtest.h>

namespace vumo::core {
namespace {

namespace attr = file_attribute;

TEST(TreeWalkRules, WalksEnterPlainAndHiddenFoldersOnly)
{
    struct {
        char const* name;
        EntryKind kind;
        uint32_t attributes;
        bool entered;
    } const cases[] = {
        { "Documents", EntryKind::folder(), attr::directory, true },
        { "Hidden", EntryKind::folder(), attr::directory | attr::hidden, true },
        { "System", EntryKind::folder(), attr::directory | attr::system, true },
        { "System Volume Information", EntryKind::folder(), attr::directory, false },
        { "Config.Msi", EntryKind::folder(), attr::directory | attr::hidden | attr::system, false },
        { "$Recycle.Bin", EntryKind::folder(), attr::directory, false },
        { "@GMT-2024.01.02-03.04.05", EntryKind::folder(), attr::directory, false },
        { "Link", EntryKind::link(true), attr::directory | attr::reparse_point, false },
        { "a.txt", EntryKind::file(), 0, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_descendable_folder(new_entry(c.name, c.kind, 0, {}, c.attributes)), c.entered);
    }
}

TEST(TreeWalkRules, ParentTextIsBeforeTheLastBackslash)
{
    EXPECT_EQ(path_parent_text("C:\\a\\b.txt"), "C:\\a");
    EXPECT_EQ(path_parent_text("C:\\"), "C:");
    EXPECT_EQ(path_parent_text("\\top"), "");
    EXPECT_EQ(path_parent_text("a/b/c"), std::nullopt);
    EXPECT_EQ(path_parent_text(""), std::nullopt);
}

} // namespace
} // namespace vumo::core
