#include "app/platform/shortcuts.h"
#include "app/app_error.h"
#include "app/settings/legacy_tools.h"
#include "core/location/remote_address.h"
#include "core/model/upper_case.h"
#include "platform/com_ptr.h"
#include "platform/data_folders.h"
#include "platform/environment.h"
#include "platform/testing/locale_guard.h"
#include "platform/testing/log_capture.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <filesystem>

namespace vumo::app {
namespace {

TEST(Shortcuts, PathsBelowTheRoamingFolderWithOrWithoutItsTrailingBackslash)
{
    for (std::string_view base : { "C:\\Users\\ann\\AppData\\Roaming", "C:\\Users\\ann\\AppData\\Roaming\\" }) {
        EXPECT_EQ(startup_shortcut_path(base),
            "C:\\Users\\ann\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\Vumo.lnk");
        EXPECT_EQ(start_menu_shortcut_path(base),
            "C:\\Users\\ann\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Vumo.lnk");
        EXPECT_EQ(taskbar_pins_folder(base),
            "C:\\Users\\ann\\AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\TaskBar");
        EXPECT_EQ(implicit_app_shortcuts_folder(base),
            "C:\\Users\\ann\\AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch\\User "
            "Pinned\\ImplicitAppShortcuts");
    }
}

TEST(Shortcuts, ArgumentsThatAPinnedButtonMustNotKeep)
{
    struct Case {
        std::wstring_view arguments;
        bool transient;
    };
    Case const cases[] = {
        { L"--background", true },
        { L"  --relaunched\t--background ", true },
        { L"\"--background\"", true },
        { L"-Embedding", true },
        { L"/EMBEDDING --background", true },
        { L"--after-update", true },
        { L"--after-update 42", true },
        { L"--after-update +42", true },
        { L"--after-update 4294967295", true },
        { L"--after-update --background", true },
        // The word after --after-update that is no number is a word of its own.
        { L"--after-update 4294967296", false },
        { L"--after-update +", false },
        { L"--after-update -", false },
        { L"--after-update -3", false },
        { L"--after-update 7 D:\\Work", false },
        { L"--after-update D:\\Work", false },
        { L"--background D:\\Work", false },
        { L"--new-window", false },
        { L"", false },
        { L" \t\u3000", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(arguments_are_transient(c.arguments), c.transient) << to_utf8(c.arguments);
}

TEST(Shortcuts, WhatAPinnedShortcutToTheProgramNeeds)
{
    struct Case {
        std::string_view stored_id;
        std::wstring_view arguments;
        std::optional<PinChange> change;
    };
    std::string_view const id = "Dovrelint.Vumo.0123456789abcdef";
    Case const cases[] = {
        { id, L"", std::nullopt },
        { id, L"  ", std::nullopt },
        { id, L"D:\\Work", std::nullopt },
        { id, L"--background", PinChange { .set_id = false, .clear_arguments = true } },
        { "", L"", PinChange { .set_id = true, .clear_arguments = false } },
        { "Dovrelint.Vumo", L"--after-update 3", PinChange { .set_id = true, .clear_arguments = true } },
        // The ID is compared exactly.
        { "dovrelint.vumo.0123456789abcdef", L"", PinChange { .set_id = true, .clear_arguments = false } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(pin_change(c.stored_id, c.arguments, id), c.change) << c.stored_id << " " << to_utf8(c.arguments);
}

TEST(Shortcuts, TaskbarPinsAreVisitedUntilTheyHaveThisCopysId)
{
    EXPECT_TRUE(taskbar_pins_need_id(std::nullopt, "Dovrelint.Vumo"));
    EXPECT_TRUE(taskbar_pins_need_id("Dovrelint.Vumo.0123456789abcdef", "Dovrelint.Vumo"));
    EXPECT_FALSE(taskbar_pins_need_id("Dovrelint.Vumo", "Dovrelint.Vumo"));
}

// A shortcut made as another program (or the user) would: target, arguments and nothing else.
void make_link(std::string const& path, std::string const& target, std::wstring const& arguments)
{
    ComApartment const com;
    ComPtr<IShellLinkW> link;
    ASSERT_TRUE(SUCCEEDED(
        CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void())));
    link->SetPath(to_wide_nul(target).c_str());
    link->SetArguments(arguments.c_str());
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(to_wide_nul(path)).parent_path(), ec);
    auto file = link.as<IPersistFile>();
    ASSERT_TRUE(file);
    ASSERT_TRUE(SUCCEEDED((*file)->Save(to_wide_nul(path).c_str(), TRUE)));
}

std::wstring link_arguments(std::string const& path)
{
    ComApartment const com;
    ComPtr<IShellLinkW> link;
    CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void());
    auto file = link.as<IPersistFile>();
    if (!file || FAILED((*file)->Load(to_wide_nul(path).c_str(), STGM_READ)))
        return L"<unreadable>";
    wchar_t text[1024] = {};
    link->GetArguments(text, 1024);
    return text;
}

uint64_t file_time(std::string const& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!GetFileAttributesExW(to_wide_nul(path).c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

bool exists(std::string const& path) { return GetFileAttributesW(to_wide_nul(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

constexpr std::string_view app_id = "Dovrelint.Vumo.0123456789abcdef";

TEST(ShortcutFiles, TheStartMenuAndAutostartShortcutsAreWrittenAndRemoved)
{
    test::TempDir roaming;
    test::EnvVarGuard appdata("APPDATA", roaming.path());
    std::string const start_menu = start_menu_shortcut_path(roaming.path());
    std::string const startup = startup_shortcut_path(roaming.path());

    // Removing what is not there succeeds.
    EXPECT_TRUE(set_autostart(false, app_id));
    ASSERT_TRUE(set_start_menu_shortcut(true, app_id));
    ASSERT_TRUE(set_autostart(true, app_id));
    for (auto const& path : { start_menu, startup }) {
        auto const target = resolve_shortcut(path);
        ASSERT_TRUE(target) << path;
        EXPECT_EQ(core::location_lookup_key(target->path), core::location_lookup_key(executable_path()));
    }
    EXPECT_EQ(link_arguments(start_menu), L"");
    EXPECT_EQ(link_arguments(startup), L"--background");

    ASSERT_TRUE(set_start_menu_shortcut(false, app_id));
    EXPECT_FALSE(exists(start_menu));
    EXPECT_TRUE(exists(startup));
    ASSERT_TRUE(set_autostart(false, app_id));
    EXPECT_FALSE(exists(startup));
}

TEST(ShortcutFiles, AShortcutIsOursWhenItStartsTheProgramOrIsNotThere)
{
    test::TempDir folder;
    std::string const program = executable_path();
    std::string const upper = core::to_upper(program);
    make_link(folder.join("ours.lnk"), program, L"");
    make_link(folder.join("notepad.lnk"), "C:\\windows\\system32\\notepad.exe", L"");
    folder.write_file("text.lnk", "not a shortcut");
    struct Case {
        std::string link;
        std::string program;
        bool ours;
    };
    Case const cases[] = {
        { folder.join("ours.lnk"), program, true },
        { folder.join("ours.lnk"), upper, true },
        { folder.join("notepad.lnk"), program, false },
        { folder.join("text.lnk"), program, false },
        { folder.join("missing.lnk"), program, true },
    };
    for (auto const& c : cases)
        EXPECT_EQ(shortcut_is_ours(c.program, c.link), c.ours) << c.link << " " << c.program;
}

TEST(ShortcutFiles, WithoutTheRoamingFolderNothingIsWritten)
{
    test::EnvVarGuard appdata("APPDATA", std::nullopt);
    test::LocaleGuard english("en");
    for (auto const& result : { set_autostart(true, app_id), set_start_menu_shortcut(true, app_id) }) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(), "The environment variable APPDATA isn't set");
    }
    auto const pins = give_taskbar_pins_app_id(app_id);
    ASSERT_FALSE(pins);
    EXPECT_EQ(pins.error().message(), "The environment variable APPDATA isn't set");
}

TEST(ShortcutFiles, PinsToTheProgramGetItsIdAndLoseTransientArguments)
{
    test::TempDir roaming;
    test::EnvVarGuard appdata("APPDATA", roaming.path());
    test::LogCapture log;
    std::string const pins = taskbar_pins_folder(roaming.path());
    std::string const other = join_path(pins, "Notes.lnk");
    std::string const background = join_path(pins, "Vumo.lnk");
    std::string const folder = join_path(implicit_app_shortcuts_folder(roaming.path()), "1a2b\\Vumo (2).lnk");
    std::string const notepad = "C:\\windows\\system32\\notepad.exe";
    make_link(other, notepad, L"--background");
    make_link(background, executable_path(), L"--background");
    make_link(folder, executable_path(), L"--after-update 12 D:\\Work");
    uint64_t const other_time = file_time(other);

    auto const changed = give_taskbar_pins_app_id(app_id);
    ASSERT_TRUE(changed) << changed.error().message();
    // This system keeps no readable ID in a shortcut, so both pins to the program count as
    // changed; the other program's shortcut is not even opened for writing.
    EXPECT_EQ(*changed, 2u);
    EXPECT_EQ(link_arguments(background), L"");
    EXPECT_EQ(link_arguments(folder), L"--after-update 12 D:\\Work");
    EXPECT_EQ(link_arguments(other), L"--background");
    EXPECT_EQ(file_time(other), other_time);
    EXPECT_EQ(log.starting_with("taskbar pins: ").at(0).message,
        fmt::format("taskbar pins: 2 of 3 shortcuts given {}, 0 could not be", app_id));
}

} // namespace
} // namespace vumo::app
