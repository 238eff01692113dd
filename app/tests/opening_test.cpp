#include "app/platform/opening.h"
#include "app/platform/shell_lookups.h"
#include "platform/environment.h"
#include "platform/testing/classes_key.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

using namespace vumo;
using namespace vumo::app;

TEST(Opening, RecentDocumentsLeaveOutShortcutsAndTheProgramsOwnTemporaryItems)
{
    char const* const temp = "C:\\Users\\u\\AppData\\Local\\Temp\\";
    struct {
        char const* path;
        bool added;
    } const cases[] = {
        { "C:\\Docs\\a.txt", true },
        { "C:\\Docs\\Report.LNK", false },
        { "C:\\Docs\\.lnk", true },
        { "C:\\Docs\\notes.lnk.txt", true },
        { "C:\\Users\\u\\AppData\\Local\\Temp\\a.txt", true },
        { "C:\\Users\\u\\AppData\\Local\\Temp\\Vumo", false },
        { "c:\\users\\U\\appdata\\local\\temp\\VUMO\\a\\b.txt", false },
        { "C:\\Users\\u\\AppData\\Local\\Temp\\Vumo drops\\a.txt", false },
        { "C:\\Users\\u\\AppData\\Local\\Temp\\Vumo2\\a.txt", true },
        { "D:\\Vumo\\a.txt", true },
    };
    for (auto const& c : cases)
        EXPECT_EQ(should_add_to_recent_with(c.path, temp), c.added) << c.path;
    // The folder as Windows may give it, without its last separator; none leaves the shortcut rule.
    EXPECT_FALSE(should_add_to_recent_with("C:\\Temp\\Vumo\\a.txt", "C:\\Temp"));
    EXPECT_TRUE(should_add_to_recent_with("C:\\Temp\\Vumo\\a.txt", ""));
    EXPECT_FALSE(should_add_to_recent_with("C:\\Temp\\Vumo\\a.lnk", ""));
}

TEST(Opening, AProgramIsKnownByItsFileName)
{
    struct {
        char const* registered;
        char const* own;
        bool same;
    } const cases[] = {
        { "C:\\Program Files\\Vumo\\vumo.exe", "D:\\Portable\\VUMO.EXE", true },
        { "C:\\Program Files\\Vumo\\vumo.exe", "C:\\Program Files\\Vumo\\vumo2.exe", false },
        { "C:\\Tools\\\xC3\x84rger.exe", "D:\\\xC3\xA4rger.EXE", true },
        { "C:\\Tools\\", "D:\\Tools\\", false },
        { "", "", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(same_program_file(c.registered, c.own), c.same) << c.registered << " " << c.own;
}

TEST(Opening, TheSystemsRegistrationsAndTemporaryFolderDecide)
{
    std::string const own = executable_path();
    ASSERT_FALSE(own.empty());
    test::ClassesKey const ours_command(
        L"VumoTest.OpensHere", L"shell\\open\\command", nullptr, L"\"" + to_wide_nul(own) + L"\" \"%1\"");
    test::ClassesKey const ours(L".vumoopenshere", L"", nullptr, L"VumoTest.OpensHere");
    test::ClassesKey const other_command(
        L"VumoTest.OpensElsewhere", L"shell\\open\\command", nullptr, L"\"C:\\Tools\\viewer.exe\" \"%1\"");
    test::ClassesKey const other(L".vumoopenselsewhere", L"", nullptr, L"VumoTest.OpensElsewhere");
    ASSERT_TRUE(ours_command.ok() && ours.ok() && other_command.ok() && other.ok());

    EXPECT_TRUE(opens_with_this_program("C:\\Docs\\a.vumoopenshere"))
        << own << " " << associated_text("a.vumoopenshere", AssociatedText::Executable).value_or("(none)");
    EXPECT_FALSE(opens_with_this_program("C:\\Docs\\a.vumoopenselsewhere"));
    EXPECT_FALSE(opens_with_this_program("C:\\Docs\\a.vumonothingregistered"));
    EXPECT_FALSE(opens_with_this_program("C:\\Docs\\no extension"));

    // Below the system's own temporary folder.
    wchar_t temp[MAX_PATH + 1] {};
    DWORD const length = GetTempPathW(MAX_PATH + 1, temp);
    ASSERT_TRUE(length > 0 && length <= MAX_PATH);
    std::string const folder = to_wtf8(std::wstring_view(temp, length));
    EXPECT_FALSE(should_add_to_recent(folder + "Vumo drops\\a.txt"));
    EXPECT_TRUE(should_add_to_recent(folder + "a.txt"));
}
