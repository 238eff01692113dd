#include "app/settings/legacy_tools.h"

#include "app/settings/settings_document.h"
#include "app/settings/settings_migrations.h"
#include "app/settings/settings_reader.h"
#include "platform/com_ptr.h"
#include "platform/testing/log_capture.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <map>
#include <set>
#include <thread>
#include <utility>
#include <vector>

using namespace vumo;
using namespace vumo::app;

namespace {

using Env = std::map<std::string, std::string>;
using Registry = std::map<std::pair<RegistryRoot, std::string>, std::string>;
using Shortcuts = std::map<std::string, ShortcutTarget>;

constexpr char const* uninstall_key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QuickLook";
constexpr char const* uninstall_key_32
    = "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QuickLook";

class FakeProbe final : public LegacyToolProbe {
public:
    FakeProbe(Env env, std::set<std::string> files, Registry registry = {}, Shortcuts shortcuts = {})
        : m_env(std::move(env))
        , m_files(std::move(files))
        , m_registry(std::move(registry))
        , m_shortcuts(std::move(shortcuts))
    {
    }

    std::optional<std::string> environment(std::string_view name) const override
    {
        auto found = m_env.find(std::string(name));
        return found == m_env.end() ? std::nullopt : std::optional(found->second);
    }
    bool is_file(std::string_view path) const override
    {
        looked_at.emplace_back(path);
        return m_files.contains(std::string(path));
    }
    std::optional<std::string> registry_string(
        RegistryRoot root, std::string_view key, std::string_view value) const override
    {
        EXPECT_EQ(value, "InstallLocation");
        registry_reads.push_back(
            std::string(root == RegistryRoot::CurrentUser ? "HKCU\\" : "HKLM\\") + std::string(key));
        auto found = m_registry.find({ root, std::string(key) });
        return found == m_registry.end() ? std::nullopt : std::optional(found->second);
    }
    std::optional<ShortcutTarget> shortcut(std::string_view path) const override
    {
        auto found = m_shortcuts.find(std::string(path));
        return found == m_shortcuts.end() ? std::nullopt : std::optional(found->second);
    }

    mutable std::vector<std::string> looked_at;
    mutable std::vector<std::string> registry_reads;

private:
    Env m_env;
    std::set<std::string> m_files;
    Registry m_registry;
    Shortcuts m_shortcuts;
};

} // namespace

TEST(LegacyTools, TeraCopyIsLookedForInEachProgramFolderOnce)
{
    struct {
        char const* name;
        Env env;
        std::set<std::string> files;
        std::optional<std::string> expect;
        std::vector<std::string> looked_at;
    } const cases[] = {
        { "nothing set", {}, { "C:\\Program Files\\TeraCopy\\TeraCopy.exe" }, std::nullopt, {} },
        { "the same folder twice is looked at once",
            { { "ProgramW6432", "C:\\Program Files\\" }, { "ProgramFiles", "C:\\Program Files" },
                { "ProgramFiles(x86)", "C:\\Program Files (x86)" } },
            { "C:\\Program Files (x86)\\TeraCopy\\TeraCopy.exe" }, "C:\\Program Files (x86)\\TeraCopy\\TeraCopy.exe",
            { "C:\\Program Files\\TeraCopy\\TeraCopy.exe", "C:\\Program Files (x86)\\TeraCopy\\TeraCopy.exe" } },
        { "the 64-bit folder first", { { "ProgramW6432", "D:\\P64" }, { "ProgramFiles", "D:\\P" } },
            { "D:\\P64\\TeraCopy\\TeraCopy.exe", "D:\\P\\TeraCopy\\TeraCopy.exe" }, "D:\\P64\\TeraCopy\\TeraCopy.exe",
            { "D:\\P64\\TeraCopy\\TeraCopy.exe" } },
        // Only the program folders count for TeraCopy, not the places QuickLook is looked for.
        { "not per user", { { "LOCALAPPDATA", "C:\\L" }, { "SCOOP", "C:\\S" } },
            { "C:\\L\\Programs\\TeraCopy\\TeraCopy.exe" }, std::nullopt, {} },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProbe probe(c.env, c.files);
        EXPECT_EQ(find_teracopy(probe), c.expect);
        EXPECT_EQ(probe.looked_at, c.looked_at);
    }
}

TEST(LegacyTools, QuickLookIsLookedForInFoldersThenTheRegistryThenShortcuts)
{
    auto const all_folders = Env { { "LOCALAPPDATA", "C:\\U\\Local" }, { "ProgramFiles", "C:\\PF" },
        { "USERPROFILE", "C:\\U" }, { "APPDATA", "C:\\U\\Roaming" }, { "ProgramData", "C:\\PD" } };
    auto const start_menu = std::string("C:\\U\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\");
    struct {
        char const* name;
        Env env;
        std::set<std::string> files;
        Registry registry;
        Shortcuts shortcuts;
        std::optional<std::string> expect;
    } const cases[] = {
        { "the per-user install first", all_folders,
            { "C:\\PF\\QuickLook\\QuickLook.exe", "C:\\U\\Local\\Programs\\QuickLook\\QuickLook.exe" }, {}, {},
            "C:\\U\\Local\\Programs\\QuickLook\\QuickLook.exe" },
        { "scoop below the profile", all_folders, { "C:\\U\\scoop\\apps\\quicklook\\current\\QuickLook.exe" }, {}, {},
            "C:\\U\\scoop\\apps\\quicklook\\current\\QuickLook.exe" },
        { "SCOOP rather than the profile", { { "SCOOP", "D:\\scoop" }, { "USERPROFILE", "C:\\U" } },
            { "C:\\U\\scoop\\apps\\quicklook\\current\\QuickLook.exe" }, {}, {}, std::nullopt },
        { "a quoted install location with a blank after it", all_folders, { "E:\\Apps\\QL\\QuickLook.exe" },
            { { { RegistryRoot::CurrentUser, uninstall_key }, " \"E:\\Apps\\QL\" " } }, {},
            "E:\\Apps\\QL\\QuickLook.exe" },
        { "the machine's entry when the user has none", {}, { "E:\\M\\QuickLook.exe" },
            { { { RegistryRoot::LocalMachine, uninstall_key }, "E:\\M\\" } }, {}, "E:\\M\\QuickLook.exe" },
        { "the 32-bit entry after a blank one", {}, { "E:\\W\\QuickLook.exe" },
            { { { RegistryRoot::CurrentUser, uninstall_key }, "  " },
                { { RegistryRoot::LocalMachine, uninstall_key_32 }, "E:\\W" } },
            {}, "E:\\W\\QuickLook.exe" },
        { "an entry that leads nowhere ends the registry search", {}, { "E:\\W\\QuickLook.exe" },
            { { { RegistryRoot::CurrentUser, uninstall_key }, "E:\\Gone" },
                { { RegistryRoot::CurrentUser, uninstall_key_32 }, "E:\\W" } },
            {}, std::nullopt },
        { "a start-menu shortcut to the program in capitals", all_folders,
            { start_menu + "QuickLook.lnk", "F:\\QL\\QUICKLOOK.EXE" }, {},
            { { start_menu + "QuickLook.lnk", { "F:\\QL\\QUICKLOOK.EXE", false } } }, "F:\\QL\\QUICKLOOK.EXE" },
        { "a shortcut to a batch file does not count", all_folders,
            { start_menu + "QuickLook.lnk", "F:\\QL\\QuickLook.bat" }, {},
            { { start_menu + "QuickLook.lnk", { "F:\\QL\\QuickLook.bat", false } } }, std::nullopt },
        { "a shortcut in the Startup folder", all_folders,
            { start_menu + "Startup\\QuickLook.lnk", "F:\\QL\\QuickLook.exe" }, {},
            { { start_menu + "QuickLook.lnk", { "F:\\QL\\QuickLook.exe", false } },
                { start_menu + "Startup\\QuickLook.lnk", { "F:\\QL\\QuickLook.exe", false } } },
            "F:\\QL\\QuickLook.exe" },
        { "a shortcut whose target is gone", all_folders, { start_menu + "QuickLook.lnk" }, {},
            { { start_menu + "QuickLook.lnk", { "F:\\QL\\QuickLook.exe", false } } }, std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProbe probe(c.env, c.files, c.registry, c.shortcuts);
        EXPECT_EQ(find_quicklook(probe), c.expect);
    }

    // The user's entry hides the machine's: HKLM is read only when HKCU has no value.
    FakeProbe probe({}, {}, { { { RegistryRoot::CurrentUser, uninstall_key }, "E:\\Gone" } });
    EXPECT_EQ(find_quicklook(probe), std::nullopt);
    EXPECT_EQ(probe.registry_reads, std::vector<std::string> { std::string("HKCU\\") + uninstall_key });
}

TEST(LegacyTools, OldToolOptionsBecomeCommands)
{
    EXPECT_EQ(std::string_view(quicklook_command(std::nullopt)).size(), 79u);
    struct {
        char const* name;
        char const* document;
        std::set<std::string> files;
        char const* external_copy;
        char const* external_preview;
        std::vector<std::string> lines;
    } const cases[] = {
        { "both found", R"({"use_teracopy": true, "space_quicklook": true})",
            { "C:\\PF\\TeraCopy\\TeraCopy.exe", "C:\\PF\\QuickLook\\QuickLook.exe" },
            "\"C:\\PF\\TeraCopy\\TeraCopy.exe\" {op} *{list} {dest}",
            "pipe:\\\\.\\pipe\\QuickLook.App.Pipe.{sid} QuickLook.App.PipeMessages.Toggle|{file} || "
            "\"C:\\PF\\QuickLook\\QuickLook.exe\" {file}",
            {
                "use_teracopy became external_copy: \"C:\\PF\\TeraCopy\\TeraCopy.exe\" {op} *{list} {dest}",
                "space_quicklook became external_preview: pipe:\\\\.\\pipe\\QuickLook.App.Pipe.{sid} "
                "QuickLook.App.PipeMessages.Toggle|{file} || \"C:\\PF\\QuickLook\\QuickLook.exe\" {file}",
            } },
        { "neither found: the copy setting stays, the preview takes the pipe",
            R"({"use_teracopy": true, "space_quicklook": true})", {}, "",
            "pipe:\\\\.\\pipe\\QuickLook.App.Pipe.{sid} QuickLook.App.PipeMessages.Toggle|{file}",
            {
                "use_teracopy was on, but TeraCopy isn't installed where it was looked for",
                "space_quicklook became external_preview: pipe:\\\\.\\pipe\\QuickLook.App.Pipe.{sid} "
                "QuickLook.App.PipeMessages.Toggle|{file}",
            } },
        { "the new keys are in the document already",
            R"({"use_teracopy": true, "external_copy": "", "space_quicklook": true, "external_preview": ""})",
            { "C:\\PF\\TeraCopy\\TeraCopy.exe" }, "", "", {} },
        { "options that were off, or not booleans", R"({"use_teracopy": false, "space_quicklook": "yes"})",
            { "C:\\PF\\TeraCopy\\TeraCopy.exe" }, "", "", {} },
        { "not an object", R"(["use_teracopy", true])", { "C:\\PF\\TeraCopy\\TeraCopy.exe" }, "", "", {} },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log("info");
        FakeProbe probe({ { "ProgramFiles", "C:\\PF" } }, c.files);
        Settings settings = default_settings();
        migrate_legacy_settings(settings, c.document, probe);
        EXPECT_EQ(settings.external_copy, c.external_copy);
        EXPECT_EQ(settings.external_preview, c.external_preview);
        std::vector<std::string> lines;
        for (auto const& record : log.records()) {
            EXPECT_EQ(record.target, "vumo_app::legacy_tools");
            EXPECT_EQ(record.level, log::Level::Info);
            lines.push_back(record.message);
        }
        EXPECT_EQ(lines, c.lines);
        if (c.lines.empty()) {
            EXPECT_TRUE(probe.looked_at.empty());
        }
    }
}

TEST(LegacyTools, TheSystemProbeFindsAProgramFolderInstall)
{
    test::TempDir programs;
    programs.write_file("TeraCopy\\TeraCopy.exe", "MZ");
    programs.write_file("QuickLook\\QuickLook.exe\\readme.txt", "a folder, not the program");
    test::EnvVarGuard w6432("ProgramW6432", std::nullopt);
    test::EnvVarGuard program_files("ProgramFiles", programs.path());
    test::EnvVarGuard local("LOCALAPPDATA", std::nullopt);
    auto const& probe = system_legacy_tool_probe();
    EXPECT_EQ(find_teracopy(probe), programs.join("TeraCopy\\TeraCopy.exe"));
    EXPECT_FALSE(probe.is_file(programs.join("QuickLook\\QuickLook.exe")));
    EXPECT_EQ(
        probe.registry_string(RegistryRoot::CurrentUser, "Software\\No Such Key", "InstallLocation"), std::nullopt);
}

TEST(SettingsMigrations, NetworkPlacesKeepOnlyOtherMachines)
{
    struct {
        char const* path;
        std::optional<std::string_view> server;
    } const cases[] = {
        { "\\\\Server\\share", "Server" },
        { "\\\\server\\share\\deep\\folder", "server" },
        { "\\\\server", "server" },
        { "\\\\server\\", "server" },
        { "\\\\?\\UNC\\server\\share", "server" },
        { "\\\\localhost\\c$", std::nullopt },
        { "\\\\LOCALHOST", std::nullopt },
        { "\\\\127.0.0.1\\share", std::nullopt },
        { "\\\\::1\\share", std::nullopt },
        { "\\\\wsl$\\Ubuntu", std::nullopt },
        { "\\\\WSL.localhost\\Ubuntu", std::nullopt },
        { "\\\\dav@SSL@8443\\DavWWWRoot", std::nullopt },
        { "\\\\.\\pipe\\x", std::nullopt },
        { "\\\\?\\C:\\x", std::nullopt },
        { "\\\\", std::nullopt },
        { "C:\\local", std::nullopt },
        { "server\\share", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(unc_server_name(c.path), c.server);
    }

    Settings settings = default_settings();
    settings.net_places = { "\\\\localhost\\c$", "\\\\nas\\media", "C:\\local", "\\\\wsl$\\Ubuntu", "\\\\b@x\\y",
        "\\\\?\\UNC\\nas2\\s" };
    migrate_legacy_settings(settings, "{}", FakeProbe({}, {}));
    EXPECT_EQ(settings.net_places, (std::vector<Path> { "\\\\nas\\media", "\\\\?\\UNC\\nas2\\s" }));
}

TEST(SettingsMigrations, PlaceNamesMeetUnderOneKeyWithThePlainFormFirst)
{
    struct {
        char const* name;
        std::map<std::string, std::string> before;
        std::map<std::string, std::string> after;
    } const cases[] = {
        // "C:\" sorts before "\\?\C:\" and "d:\music" after "\\?\D:\Music": the plain form wins both ways.
        { "verbatim and plain drive root", { { "\\\\?\\C:\\", "V" }, { "C:\\", "P" } }, { { "c:", "P" } } },
        { "verbatim first in key order", { { "\\\\?\\D:\\Music", "V" }, { "d:\\music", "P" } },
            { { "d:\\music", "P" } } },
        { "verbatim alone", { { "\\\\?\\D:\\Music\\", "V" } }, { { "d:\\music", "V" } } },
        { "two plain forms: the first in key order", { { "D:\\Music", "first" }, { "d:/music/", "second" } },
            { { "d:\\music", "first" } } },
        { "not a drive root", { { "1:\\", "one" }, { "E:", "e" } }, { { "1:", "one" }, { "e:", "e" } } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings = default_settings();
        settings.place_names = c.before;
        settings.favorite_names = c.before;
        migrate_drive_roots(settings);
        EXPECT_EQ(settings.place_names, c.after);
        EXPECT_EQ(settings.favorite_names, c.after);
    }
}

namespace {

// Writes a shortcut to `target` through the shell's own link object.
void make_shortcut(std::string const& file, std::string const& target)
{
    ComPtr<IShellLinkW> link;
    ASSERT_TRUE(
        SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void())));
    ASSERT_TRUE(SUCCEEDED(link->SetPath(to_wide_nul(target).c_str())));
    auto persist = link.as<IPersistFile>();
    ASSERT_TRUE(persist);
    ASSERT_TRUE(SUCCEEDED((*persist)->Save(to_wide_nul(file).c_str(), TRUE)));
}

} // namespace

TEST(LegacyTools, ShortcutsGiveTheirTargetOnAnyThread)
{
    test::TempDir dir;
    dir.write_file("tools\\QuickLook.exe", "MZ");
    dir.write_file("not a link.lnk", "plain text");
    std::thread([&] {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        make_shortcut(dir.join("program.lnk"), dir.join("tools\\QuickLook.exe"));
        make_shortcut(dir.join("folder.lnk"), dir.join("tools"));
        CoUninitialize();
    }).join();

    struct {
        char const* link;
        std::optional<ShortcutTarget> expect;
    } const cases[] = {
        { "program.lnk", ShortcutTarget { dir.join("tools\\QuickLook.exe"), false } },
        { "folder.lnk", ShortcutTarget { dir.join("tools"), true } },
        { "not a link.lnk", std::nullopt },
        { "missing.lnk", std::nullopt },
    };
    // On a thread without COM, which is left without it.
    std::thread([&] {
        for (auto const& c : cases) {
            SCOPED_TRACE(c.link);
            EXPECT_EQ(resolve_shortcut(dir.join(c.link)), c.expect);
        }
        HRESULT const after = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        EXPECT_EQ(after, S_OK);
        CoUninitialize();
    }).join();
    // On a thread that runs COM multi-threaded, which keeps it.
    std::thread([&] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_EQ(resolve_shortcut(dir.join("program.lnk")), cases[0].expect);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
        CoUninitialize();
        CoUninitialize();
    }).join();

    EXPECT_EQ(start_menu_programs("C:\\Users\\a\\AppData\\Roaming"),
        "C:\\Users\\a\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs");
}

TEST(SettingsMigrations, ReadingDropsRemovedAndRepeatedNetworkPlaces)
{
    struct {
        char const* name;
        std::vector<Path> places;
        std::vector<Path> removed;
        std::vector<Path> kept;
    } const cases[] = {
        { "nothing to clean", {}, { "\\\\a\\s" }, {} },
        { "removed in another case and with a trailing backslash", { "\\\\Nas\\Media", "\\\\b\\s" },
            { "\\\\nas\\media\\" }, { "\\\\b\\s" } },
        { "the verbatim form of a removed place", { "\\\\?\\UNC\\nas\\media" }, { "\\\\NAS\\media" }, {} },
        { "the first of two names of one place stays, the others keep their order",
            { "\\\\x\\s", "\\\\a\\s", "\\\\A\\S\\", "//a/s", "\\\\y\\s" }, {}, { "\\\\x\\s", "\\\\a\\s", "\\\\y\\s" } },
        { "removed entries that name nothing listed", { "\\\\a\\s" }, { "\\\\z\\s", "C:\\" }, { "\\\\a\\s" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Version 2, so that no migration step takes part.
        Settings settings = default_settings();
        settings.net_places = c.places;
        settings.net_places_removed = c.removed;
        auto const text = settings_document_text(settings);
        ASSERT_TRUE(text);
        auto read = parse_settings(*text);
        ASSERT_TRUE(read) << read.error().to_string();
        EXPECT_EQ(read->net_places, c.kept);
        EXPECT_EQ(read->net_places_removed, c.removed);
    }
}
