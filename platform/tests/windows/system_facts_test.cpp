#include "platform/windows/system_facts.h"

#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <map>

using namespace vumo;

TEST(SystemFacts, TellsWindows11ByItsBuildNumber)
{
    struct {
        bool ok;
        uint32_t major, build;
        bool expect;
    } const cases[] = {
        { true, 10, 19045, false },
        { true, 10, 22000, true },
        { true, 11, 22631, true },
        { true, 6, 22000, false },
        { false, 10, 22631, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.build);
        EXPECT_EQ(is_windows_11_version(c.ok, c.major, c.build), c.expect);
    }
    // No build of Wine reports 22000 or later.
    EXPECT_FALSE(is_windows_11());
}

TEST(SystemFacts, HoverTimeFallsBackTo400Milliseconds)
{
    EXPECT_EQ(hover_time_or_default(0), std::chrono::milliseconds(400));
    EXPECT_EQ(hover_time_or_default(std::nullopt), std::chrono::milliseconds(400));
    EXPECT_EQ(hover_time_or_default(250), std::chrono::milliseconds(250));
    EXPECT_GT(mouse_hover_time().count(), 0);
}

TEST(SystemFacts, DriveIteratorYieldsFixedDrivesOnly)
{
    std::map<std::string, DriveType> const types {
        { "A:\\", DriveType::Removable },
        { "C:\\", DriveType::Fixed },
        { "D:\\", DriveType::CdRom },
        { "E:\\", DriveType::Fixed },
        { "Z:\\", DriveType::Remote },
    };
    std::vector<std::string> asked;
    auto const query = [&](std::string_view root) {
        asked.emplace_back(root);
        return types.at(std::string(root));
    };
    uint32_t const mask = 0b1101 | (1u << 25); // A, C, D and Z
    DriveIterator it { mask, 0, 26 };
    EXPECT_EQ(next_drive_root(it, query), "C:\\");
    EXPECT_EQ(next_drive_root(it, query), std::nullopt);
    EXPECT_EQ(next_drive_root(it, query), std::nullopt);
    EXPECT_EQ(asked, (std::vector<std::string> { "A:\\", "C:\\", "D:\\", "Z:\\" }));

    // The range bounds the walk: E is outside it.
    uint32_t const with_e = 0b10100;
    DriveIterator part { with_e, 0, 4 };
    EXPECT_EQ(next_drive_root(part, query), "C:\\");
    EXPECT_EQ(next_drive_root(part, query), std::nullopt);

    // The prefix's own C: is a fixed drive.
    uint32_t const real = GetLogicalDrives();
    DriveIterator system { real, 0, 26 };
    EXPECT_EQ(next_drive_root(system), "C:\\");
}

TEST(SystemFacts, SafeFileNames)
{
    struct {
        std::optional<std::string_view> own;
        std::string_view text;
        std::string_view expect;
    } const cases[] = {
        { std::nullopt, "a<b>c|d", "a-b-c-d" },
        { std::nullopt, "\"x*y/z:w?v\\u", "-x-y-z-w-v-u" },
        { std::nullopt, "name...", "name" },
        { std::nullopt, "...", "..." },
        { std::nullopt, "a. .", "a." },
        { std::nullopt, "  tab\there \u00A0", "tab here" },
        { std::nullopt, "bell\x7F\xC2\x85x", "bell  x" },
        { "Own: name", "Text", "Own- name" },
        // Nothing left of the own name: the text, unchanged.
        { " . ", "Fallback?", "Fallback?" },
        { std::nullopt, "Über \u6587\u4EF6", "Über \u6587\u4EF6" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(safe_file_name(c.own, c.text), c.expect);
    }
}

TEST(SystemFacts, CharactersCompareByTheirFullLowerCase)
{
    struct {
        char32_t a, b;
        bool expect;
    } const cases[] = {
        { U'A', U'a', true },
        { U'Ä', U'ä', true },
        { U'Σ', U'σ', true },
        { U'×', U'÷', false },
        { U'×', U'×', true },
        { U'Þ', U'þ', true },
        { U'ß', U'ẞ', true },
        { U'İ', U'i', false }, // its lower case is two characters
        { U'Ā', U'ā', true },
        { U'K', U'\u212A', true }, // the Kelvin sign lowers to k
        { U'a', U'b', false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(static_cast<uint32_t>(c.a));
        EXPECT_EQ(chars_equal_ignore_case(c.a, c.b), c.expect);
        EXPECT_EQ(chars_equal_ignore_case(c.b, c.a), c.expect);
    }
}

TEST(SystemFacts, VerbatimPrefixes)
{
    struct {
        std::string_view path, verbatim, stripped;
    } const cases[] = {
        { "C:\\dir\\file", "\\\\?\\C:\\dir\\file", "C:\\dir\\file" },
        { "\\\\server\\share\\x", "\\\\?\\UNC\\server\\share\\x", "\\\\server\\share\\x" },
        { "\\\\?\\C:\\x", "\\\\?\\C:\\x", "C:\\x" },
        { "\\\\?\\Volume{1}\\x", "\\\\?\\Volume{1}\\x", "\\\\?\\Volume{1}\\x" },
        { "\\\\.\\pipe\\x", "\\\\.\\pipe\\x", "\\\\.\\pipe\\x" },
        { "relative\\x", "relative\\x", "relative\\x" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(to_verbatim_path(c.path), c.verbatim);
        EXPECT_EQ(strip_verbatim_prefix(c.verbatim), c.stripped);
    }
}

TEST(SystemFacts, ShortPathNames)
{
    // A path in 8.3 form already has no shorter form.
    EXPECT_EQ(short_path_name("C:\\windows\\win.ini"), std::nullopt);
    EXPECT_EQ(short_path_name(""), std::nullopt);
    EXPECT_EQ(short_path_name("C:\\no such folder here\\x"), std::nullopt);

    test::TempDir dir;
    dir.write_file("a rather long folder name\\another long file name.txt", "x");
    std::string const path = dir.join("a rather long folder name\\another long file name.txt");
    auto const shortened = short_path_name(path);
    ASSERT_TRUE(shortened);
    EXPECT_LT(shortened->size(), path.size());
    EXPECT_FALSE(shortened->starts_with("\\\\?\\"));
    EXPECT_NE(GetFileAttributesW(to_wide_nul(*shortened).c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(SystemFacts, ListsRegistrySubkeys)
{
    HKEY key = nullptr;
    std::wstring const base = L"Software\\Classes\\VumoSubkeyTest";
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (base + L"\\b-second").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                  &key, nullptr),
        ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (base + L"\\\u00E9t\u00E9\\deeper").c_str(), 0, nullptr, 0,
                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    RegCloseKey(key);

    auto names = list_registry_subkeys(HKEY_CURRENT_USER, "Software\\Classes\\VumoSubkeyTest");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "b-second", "\u00E9t\u00E9" }));
    EXPECT_TRUE(list_registry_subkeys(HKEY_CURRENT_USER, "Software\\Classes\\VumoSubkeyTest\\missing").empty());
    RegDeleteTreeW(HKEY_CURRENT_USER, base.c_str());
}

TEST(SystemFacts, FindsOnlyThisProcessMainWindows)
{
    auto const register_class = [](wchar_t const* name) {
        WNDCLASSW wc {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = name;
        return RegisterClassW(&wc);
    };
    register_class(app_window_class);
    register_class(L"VumoWindow.Popup");
    HWND const main = CreateWindowExW(
        0, app_window_class, L"main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    HWND const popup = CreateWindowExW(
        0, L"VumoWindow.Popup", L"popup", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(main && popup);
    EXPECT_EQ(app_windows(), std::vector<HWND> { main });
    DestroyWindow(main);
    DestroyWindow(popup);
    EXPECT_TRUE(app_windows().empty());
}

// run_elevated itself is not run here: under Wine the shell's launch waits on a dialog or console
// that nobody closes.
TEST(SystemFacts, ElevatedRunErrorTexts)
{
    EXPECT_EQ(ElevatedRunError(ElevatedRunError::NoProcess {}).to_string(), "no process");
    EXPECT_EQ(ElevatedRunError(ElevatedRunError::TimedOut {}).to_string(), "timed out");
    // The user's refusal at the consent prompt.
    ElevatedRunError const refused(ElevatedRunError::Launch { os_error_from_win32(ERROR_CANCELLED) });
    EXPECT_EQ(refused.launch()->error.code, static_cast<int32_t>(0x800704C7));
}
