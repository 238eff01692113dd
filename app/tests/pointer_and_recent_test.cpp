#include "app/platform/pointer_and_recent.h"
#include "app/app_error.h"
#include "app/platform/shell_lookups.h"
#include "app/settings/legacy_tools.h"
#include "platform/com_ptr.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace vumo;
using namespace vumo::app;


TEST(RecentItems, ShortcutsAndTargetsAreToldByTheirText)
{
    struct {
        char const* name;
        bool shortcut;
    } const names[] = {
        { "report.docx.lnk", true },
        { "Report.LNK", true },
        { ".lnk", false },
        { "notes.lnk.txt", false },
        { "lnk", false },
    };
    for (auto const& c : names)
        EXPECT_EQ(is_recent_shortcut_name(c.name), c.shortcut) << c.name;

    struct {
        char const* target;
        char const* path;
        bool same;
    } const targets[] = {
        { "C:\\Docs\\a.txt", "c:\\docs\\A.TXT", true },
        { "\\\\?\\C:\\Docs\\a.txt", "C:\\Docs\\a.txt", true },
        { "C:\\Docs\\a.txt", "C:\\Docs\\a.txt.bak", false },
        // The file system finds one file under both names, so the shortcut is the item's.
        { "C:\\Docs\\\xC3\x84.txt", "C:\\Docs\\\xC3\xA4.txt", true },
    };
    for (auto const& c : targets)
        EXPECT_EQ(recent_target_is(c.target, c.path), c.same) << c.target << " " << c.path;
}

TEST(PointerQuestions, NoWindowIsNeverAnother)
{
    EXPECT_FALSE(pointer_over_other_window(nullptr));
}

namespace {

// Recent-items shortcuts are added through an item list: for a path given as text (SHARD_PATHW)
// Wine 8 writes a link to the path's first letter alone, which names no item.
void add_to_recent(std::string const& path)
{
    UniqueCoTaskMemory<ITEMIDLIST> item(ILCreateFromPathW(to_wide_nul(path).c_str()));
    ASSERT_TRUE(item) << path;
    SHAddToRecentDocs(SHARD_PIDL, item.get());
}

// The Recent folder's shortcuts that lead to `path`.
std::vector<std::string> recent_shortcuts_to(std::string const& path)
{
    std::vector<std::string> found;
    auto const recent = known_folder_path(&FOLDERID_Recent);
    if (!recent)
        return found;
    for (auto const& entry : std::filesystem::directory_iterator(to_wide_nul(*recent))) {
        std::string const shortcut = to_wtf8(entry.path().wstring());
        auto const target = resolve_shortcut(shortcut);
        if (target && recent_target_is(target->path, path))
            found.push_back(shortcut);
    }
    return found;
}

} // namespace

TEST(RecentItems, OnlyTheItemsOwnShortcutsAreDeleted)
{
    ComApartment const com(Apartment::SingleThreaded);
    ASSERT_TRUE(com.usable());
    test::TempDir dir;
    std::string const forget = dir.join("forget me.txt");
    std::string const keep = dir.join("keep me.txt");
    dir.write_file("forget me.txt", "a");
    dir.write_file("keep me.txt", "b");
    add_to_recent(forget);
    add_to_recent(keep);
    ASSERT_EQ(recent_shortcuts_to(forget).size(), 1u);
    ASSERT_EQ(recent_shortcuts_to(keep).size(), 1u);

    // Asked in other letter case, as the user's path may come from another view than the shortcut.
    std::string upper = forget;
    for (char& c : upper)
        c = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    EXPECT_TRUE(forget_recent_item(upper));
    EXPECT_TRUE(recent_shortcuts_to(forget).empty());
    auto const kept = recent_shortcuts_to(keep);
    EXPECT_EQ(kept.size(), 1u);

    // An item with no shortcut is forgotten without a fault.
    EXPECT_TRUE(forget_recent_item(dir.join("never opened.txt")));
    for (auto const& shortcut : kept)
        DeleteFileW(to_wide_nul(shortcut).c_str());
}
