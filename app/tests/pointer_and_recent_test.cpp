#include "app/platform/pointer_and_recent.h"
#include "app/app_error.h"
#include "app/platform/shell_lookups.h"
#include "app/settings/legacy_tools.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>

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
        { "C:\\Docs\\\xC3\x84.txt", "C:\\Docs\\\xC3\xA4.txt", false },
    };
    for (auto const& c : targets)
        EXPECT_EQ(recent_target_is(c.target, c.path), c.same) << c.target << " " << c.path;
}

TEST(PointerQuestions, NoWindowIsNeverAnother)
{
    EXPECT_FALSE(pointer_over_other_window(nullptr));
}
