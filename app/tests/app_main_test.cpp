#include "app/start/app_main.h"

#include "app/settings/settings_files.h"
#include "app/start/edit_menu_labels.h"
#include "app/start/explorer_glue.h"
#include "app/start/one_shot_roles.h"
#include "platform/testing/child_process.h"
#include "platform/testing/locale_guard.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>

using namespace vumo;
using namespace vumo::app;

namespace {

TEST(StartTarget, hands_back_what_only_file_explorer_shows)
{
    std::wstring const lone = std::wstring(L"shell:Downloads") + wchar_t(0xD800);
    struct {
        std::optional<std::wstring> path;
        bool win_e_opens_vumo;
        std::optional<std::string> hand_back;
        std::optional<std::wstring> path_after;
        TargetKind kind;
        bool asks_setting;
    } const cases[] = {
        { std::nullopt, false, std::nullopt, std::nullopt, TargetKind::Folder, false },
        { L"C:\\Users", false, std::nullopt, L"C:\\Users", TargetKind::Folder, false },
        // The path is passed on as given, not in the classification's cleaned-up form.
        { L" \"C:\\Users\" ", false, std::nullopt, L" \"C:\\Users\" ", TargetKind::Folder, false },
        { L"shell:RecycleBinFolder", false, std::nullopt, std::nullopt, TargetKind::RecycleBin, false },
        { L"shell:Downloads", true, "shell:Downloads", L"shell:Downloads", TargetKind::Folder, false },
        { L"ms-settings:display", true, "ms-settings:display", L"ms-settings:display", TargetKind::Folder, false },
        { L"shell:MyComputerFolder", false, "shell:MyComputerFolder", L"shell:MyComputerFolder", TargetKind::Folder,
            true },
        { L"shell:MyComputerFolder", true, std::nullopt, std::nullopt, TargetKind::Folder, true },
        { lone, false, std::nullopt, lone, TargetKind::Folder, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path ? to_utf8(*c.path) : "no path");
        StartOptions options;
        options.path = c.path;
        bool asked = false;
        auto hand_back = classify_start_target(options, [&] {
            asked = true;
            return c.win_e_opens_vumo;
        });
        EXPECT_EQ(hand_back, c.hand_back);
        if (!hand_back) {
            EXPECT_EQ(options.path, c.path_after);
            EXPECT_EQ(options.target_kind, c.kind);
        }
        EXPECT_EQ(asked, c.asks_setting);
    }
}

TEST(EditMenu, labels_come_in_the_current_language_once_the_slot_is_filled)
{
    test::LocaleGuard locale("de");
    // Before the program fills the slot, the text field still has words to show.
    EXPECT_EQ(ui::edit_menu_label(ui::EditMenuItem::SelectAll), "Select all");
    ui::set_edit_menu_label_provider(translated_edit_menu_label);
    ui::set_edit_menu_label_provider([](ui::EditMenuItem) { return std::string("second provider"); });

    struct {
        char const* locale;
        ui::EditMenuItem item;
        char const* expect;
    } const cases[] = {
        { "en", ui::EditMenuItem::Undo, "Undo" },
        { "en", ui::EditMenuItem::SelectAll, "Select all" },
        { "de", ui::EditMenuItem::Cut, "Ausschneiden" },
        { "de-AT", ui::EditMenuItem::Paste, "Einfügen" },
        { "fr", ui::EditMenuItem::SelectAll, "Tout sélectionner" },
        { "ja", ui::EditMenuItem::Copy, "コピー" },
        { "pt-BR", ui::EditMenuItem::Delete, "Excluir" },
        { "zh-TW", ui::EditMenuItem::Paste, "貼上" },
        { "zh-CN", ui::EditMenuItem::Paste, "粘贴" },
        { "xx", ui::EditMenuItem::Delete, "Delete" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.locale);
        test::LocaleGuard language(c.locale);
        EXPECT_EQ(ui::edit_menu_label(c.item), c.expect);
    }
}

TEST(AppMain, hands_the_interactive_start_its_options)
{
    test::TempDir dir;
    test::EnvVarGuard roaming("APPDATA", dir.path());
    dir.write_file("Vumo\\settings.json", R"({"win_e_opens_vumo": true})");
    std::wstring const lone = std::wstring(L"C:\\caf") + wchar_t(0xDC01);
    struct {
        std::vector<std::wstring> args;
        std::optional<std::wstring> path;
        TargetKind kind;
        std::optional<BenchChoice> bench;
        bool after_update;
    } const cases[] = {
        { {}, std::nullopt, TargetKind::Folder, std::nullopt, false },
        // A path that is not valid Unicode arrives exactly as Windows gave it.
        { { lone }, lone, TargetKind::Folder, std::nullopt, false },
        { { L"shell:RecycleBinFolder" }, std::nullopt, TargetKind::RecycleBin, std::nullopt, false },
        // The user lets Vumo open This PC: the start opens its default place.
        { { L"shell:MyComputerFolder" }, std::nullopt, TargetKind::Folder, std::nullopt, false },
        { { L"--bench", L"scroll", L"C:\\x" }, L"C:\\x", TargetKind::Folder, BenchChoice::Scroll, false },
        { { L"--bench", L"other" }, std::nullopt, TargetKind::Folder, BenchChoice::Startup, false },
        { { L"--after-update", L"12" }, std::nullopt, TargetKind::Folder, std::nullopt, true },
        { { L"--after-update", L"12", L"--background" }, std::nullopt, TargetKind::Folder, std::nullopt, false },
        { { L"foo", L"--com-check" }, L"--com-check", TargetKind::Folder, std::nullopt, false },
        // A host process's switch is its role, never a path to open.
        { { L"--thumb-host" }, std::nullopt, TargetKind::Folder, std::nullopt, false },
        { { L"--video-host" }, std::nullopt, TargetKind::Folder, std::nullopt, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args.size()) + " arguments");
        std::optional<StartOptions> started;
        EXPECT_EQ(app_main(c.args, [&](StartOptions options) { started = std::move(options); }), 0);
        ASSERT_TRUE(started);
        EXPECT_EQ(started->path, c.path);
        EXPECT_EQ(started->target_kind, c.kind);
        EXPECT_EQ(started->bench, c.bench);
        EXPECT_EQ(take_after_update_mark(), c.after_update);
        EXPECT_FALSE(take_after_update_mark()) << "the first window takes the mark";
    }
}

TEST(MachineClass, writes_only_for_the_running_executable)
{
    std::string const exe = "C:\\Program Files\\Vumo\\vumo.exe";
    struct {
        char const* name;
        std::vector<std::string> args;
        bool portable;
        bool expect;
    } const cases[] = {
        { "own path", { "--register-elevated", exe }, false, true },
        { "other letter case", { "--register-elevated", "c:\\PROGRAM FILES\\vumo\\VUMO.EXE" }, false, true },
        { "portable", { "--register-elevated", exe }, true, false },
        { "no path", { "--register-elevated" }, false, false },
        { "one more argument", { "--register-elevated", exe, "x" }, false, false },
        { "another program", { "--register-elevated", "C:\\Program Files\\Vumo\\other.exe" }, false, false },
        { "a longer path", { "--register-elevated", exe + " " }, false, false },
        { "relative", { "--register-elevated", "vumo.exe" }, false, false },
        { "quoted", { "--register-elevated", "\"C:\\Program Files\\Vumo\\vumo.exe\"" }, false, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(machine_class_arguments_valid(c.args, c.portable, exe), c.expect);
    }
    // The same rules for another executable the program may be running as.
    EXPECT_FALSE(machine_class_arguments_valid(
        std::vector<std::string> { "--register-elevated", "C:\\x\\vumo.com" }, false, "C:\\x\\vumo.com"));
    EXPECT_TRUE(
        machine_class_arguments_valid(std::vector<std::string> { "--register-elevated", "\\\\server\\share\\v.EXE" },
            false, "\\\\server\\share\\v.exe"));
}

TEST(RestoreExplorer, turns_the_open_folders_setting_off)
{
    test::TempDir dir;
    std::string const path = dir.join("settings.json");
    EXPECT_TRUE(turn_off_open_folders_setting(path)) << "no settings file counts as done";

    dir.write_file("settings.json", R"({"open_folders_in_vumo": true, "win_e_opens_vumo": true})");
    EXPECT_TRUE(turn_off_open_folders_setting(path));
    auto const bytes = read_whole_file(path);
    ASSERT_TRUE(bytes);
    EXPECT_NE(bytes->find("\"open_folders_in_vumo\": false"), std::string::npos) << *bytes;
    EXPECT_NE(bytes->find("\"win_e_opens_vumo\": true"), std::string::npos) << *bytes;

    // Already off: the file is left exactly as it is.
    dir.write_file("settings.json", "{\"open_folders_in_vumo\":false}");
    EXPECT_TRUE(turn_off_open_folders_setting(path));
    EXPECT_EQ(read_whole_file(path).value_or(""), "{\"open_folders_in_vumo\":false}");

    dir.write_file("settings.json", "{ not json");
    EXPECT_FALSE(turn_off_open_folders_setting(path));
    EXPECT_EQ(read_whole_file(path).value_or(""), "{ not json");
}

std::wstring vumo_exe_path() { return test::program_beside_test(L"vumo.exe"); }

// Runs vumo.exe with the arguments and waits for it to end, at most 60 seconds.
test::ChildRun run_vumo(std::wstring const& arguments)
{
    return test::run_child(test::command_line(vumo_exe_path(), arguments));
}

TEST(AppMain, each_role_ends_with_its_exit_code)
{
    test::EnvVarGuard no_handler("VUMO_NO_FOLDER_HANDLER", "");
    struct {
        std::wstring arguments;
        DWORD exit_code;
        char const* output; // a part of it; empty for no output at all
    } const cases[] = {
        { L"--api \"{}\"", 1, "vumo: --api: the automation interface is not part of this build" },
        { L"--indexd", 1,
            "vumo-indexd: usage: vumo-indexd install --user <SID> | uninstall | console | probe <drive>" },
        { L"--indexd Install", 1, "vumo-indexd: unknown command: Install" },
        { L"--uninstall --dry-run", 1, "vumo: --uninstall: the uninstaller is not part of this build" },
        // Nothing registers the folder class under this build.
        { L"--com-check", 1, "" },
        { L"--register-elevated C:\\other\\vumo.exe", 2, "" },
        { L"--unregister-elevated", 2, "" },
        { L"--register-elevated \"" + vumo_exe_path() + L"\"", 1,
            "vumo: --register-elevated: writing the machine-wide folder class is not part of this build" },
        // Refused while the folder handler is switched off by the environment.
        { L"--restore-explorer", 1, "" },
        { L"C:\\ --restore-explorer", 1, "" },
        { L"--bench index", 0, "  items      " },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(to_utf8(c.arguments));
        test::ChildRun const run = run_vumo(c.arguments);
        EXPECT_EQ(run.exit_code, c.exit_code);
        if (*c.output) {
            EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
        } else {
            EXPECT_EQ(run.output, "");
        }
    }
}

TEST(AppMain, a_target_that_keeps_coming_back_is_left_alone_with_one_warning)
{
    test::TempDir dir;
    test::EnvVarGuard local("LOCALAPPDATA", dir.path());
    test::EnvVarGuard no_stderr_log("VUMO_LOG_STDERR", std::nullopt);
    // Four hand-backs of the target just now, as four earlier starts would have left them.
    auto const now
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
              .count();
    HandBackLog log;
    for (int i = 0; i < 4; ++i)
        log.recent.push_back({ now - 100 + i, "shell:downloads" });
    dir.write_file("Vumo\\hand-backs.txt", format_hand_back_log(log));
    // The copies count at this moment however long they take to start.
    test::EnvVarGuard clock("VUMO_TEST_NOW_MS", std::to_string(now));

    test::ChildRun first = run_vumo(L"shell:Downloads");
    EXPECT_EQ(first.exit_code, 0u);
    auto const text = read_whole_file(dir.join("Vumo\\vumo.log")).value_or("");
    std::string const warning = "WARN  vumo_app] shell:Downloads came back more than 4 times within 5 s: left alone "
                                "from now on, as Vumo and the shell would only hand it back and forth";
    EXPECT_NE(text.find(warning), std::string::npos) << text;

    // Left alone already: no second warning, and still nothing else starts.
    test::ChildRun second = run_vumo(L"shell:Downloads");
    EXPECT_EQ(second.exit_code, 0u);
    auto const after = read_whole_file(dir.join("Vumo\\vumo.log")).value_or("");
    EXPECT_EQ(after.find(warning, after.find(warning) + 1), std::string::npos) << after;
}

} // namespace
