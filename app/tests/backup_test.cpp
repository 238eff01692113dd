#include "app/workspace/settings_panel/backup/backup.h"

#include "app/settings/settings_document.h"
#include "app/tests/file_helpers.h"
#include "core/json/reader.h"
#include "gui/test/test_app.h"
#include "platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

using namespace vumo;
using namespace vumo::app;
using namespace std::chrono_literals;
using gui::test::TestApp;

namespace {

gui::Entity<BackupPanel> make_panel(gui::App& app) { return app.make<BackupPanel>(new_backup_panel); }

// What the user typed into the import path field.
void type_import_path(gui::App& app, gui::Entity<BackupPanel> const& panel, std::string const& text)
{
    panel.read(app).import_field.update(
        app, [&](ui::TextInput& input, gui::Context<ui::TextInput>& cx) { input.replace_text({}, text, cx); });
}

std::string import_path(gui::App& app, gui::Entity<BackupPanel> const& panel)
{
    return ui::text_input_value(panel.read(app).import_field.read(app));
}

// Runs the UI loop until the worker's result has reached the panel; false after 10 s.
bool wait_for_status(TestApp& app, gui::Entity<BackupPanel> const& panel)
{
    for (int i = 0; i < 1000 && !panel.read(app).status; ++i) {
        app.run_until_parked();
        std::this_thread::sleep_for(10ms);
    }
    return panel.read(app).status.has_value();
}

std::string status_text(gui::App& app, gui::Entity<BackupPanel> const& panel)
{
    return panel.read(app).status ? panel.read(app).status->text() : "(none)";
}

Settings this_computer()
{
    Settings settings = default_settings();
    settings.theme = ThemeChoice::Light;
    settings.recent = { "C:\\work" };
    settings.window = WindowPlace { 10, 20, 800, 600, true, {} };
    settings.session_windows = { SessionWindow { Session { { SessionTab { { "C:\\work" } } }, 0, {}, {} }, {} } };
    settings.taskbar_pins_id = "pins";
    settings.redirection_guard_by_policy = true;
    return settings;
}

} // namespace

TEST(SettingsBackup, ExportWritesTheDatedFileWithTheTagAndThisComputersStateAtDefaults)
{
    vumo::test::TempDir downloads;
    TestApp app;
    update_settings(app, [](Settings& s) {
        s = this_computer();
        s.material = WindowMaterial::Acrylic;
    });
    auto panel = make_panel(app);
    std::vector<KnownFolderPlace> const places { { 1, "C:\\desktop" }, { known_folder_downloads, downloads.path() } };

    auto const date = local_date_today();
    ASSERT_TRUE(date);
    auto const stem = fmt::format("Vumo settings {}-{:02}-{:02}", date->year, date->month, date->day);
    downloads.write_file(stem + ".json", "taken");
    downloads.write_file(stem + " (2).json", "taken");
    start_settings_export(app, places, panel.downgrade());
    ASSERT_TRUE(wait_for_status(app, panel));
    auto const path = downloads.join(stem + " (3).json");
    EXPECT_EQ(status_text(app, panel), "Exported: " + path);
    EXPECT_TRUE(panel.read(app).open_groups.contains("backup"));

    auto const text = app::test::read_text(path);
    ASSERT_TRUE(text);
    core::json::Reader reader(*text);
    auto value = reader.read_value();
    ASSERT_TRUE(value);
    auto const& object = value->as_object();
    EXPECT_EQ(object.find("vumo_settings_export")->as_unsigned(), 1u);
    EXPECT_EQ(object.find("material")->as_string(), "mica");
    EXPECT_EQ(object.members().back().key, "backdrop");
    EXPECT_EQ(object.find("theme")->as_string(), "light");
    EXPECT_TRUE(object.find("recent")->as_array().empty());
    EXPECT_TRUE(object.find("session_windows")->as_array().empty());
    EXPECT_TRUE(object.find("window")->is_null());
    EXPECT_TRUE(object.find("taskbar_pins_id")->is_null());
    EXPECT_FALSE(object.find("redirection_guard_by_policy")->as_bool());
    EXPECT_NE(text->back(), '\n');

    // Without a Downloads or user folder nothing is written.
    auto lost = make_panel(app);
    start_settings_export(app, { { 1, "C:\\desktop" } }, lost.downgrade());
    EXPECT_EQ(status_text(app, lost), "Couldn't find the Downloads folder");
}

TEST(SettingsBackup, ImportAcceptsExportsAndSettingsDocumentsOnly)
{
    vumo::test::TempDir dir;
    struct {
        char const* name;
        std::string text;
        std::optional<std::string> error; // the error's text, or accepted
    } const cases[] = {
        { "plain settings.json", "{\"tab_layout\": \"horizontal\", \"density\": \"compact\"}", std::nullopt },
        { "export tag false", "{\"vumo_settings_export\": false}", std::nullopt },
        { "export tag null", "{\"vumo_settings_export\": null, \"theme\": \"dark\"}", std::nullopt },
        { "byte-order mark", "\xEF\xBB\xBF{\"vumo_settings_export\": 1}", std::nullopt },
        { "array", "[1, 2]", "this isn't a Vumo settings backup" },
        { "number", "42", "this isn't a Vumo settings backup" },
        { "only one of the two keys", "{\"tab_layout\": \"vertical\"}", "this isn't a Vumo settings backup" },
        { "empty file", "", "this isn't a JSON file" },
        { "broken JSON", "{\"vumo_settings_export\": 1,", "this isn't a JSON file" },
        { "a value the reader refuses", "{\"vumo_settings_export\": 1, \"ui_scale\": \"big\"}",
            "the backup is damaged (" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const path = dir.join("backup.json");
        app::test::write_text(path, c.text);
        auto result = read_settings_backup(path);
        if (!c.error) {
            ASSERT_TRUE(std::holds_alternative<Settings>(result)) << std::get<BackupError>(result).text();
            // The tag never reaches the record.
            EXPECT_FALSE(std::get<Settings>(result).rest.contains("vumo_settings_export"));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<BackupError>(result));
        EXPECT_TRUE(std::get<BackupError>(result).text().starts_with(*c.error)) << std::get<BackupError>(result).text();
    }
    auto missing = read_settings_backup(dir.join("nothing.json"));
    ASSERT_TRUE(std::holds_alternative<BackupError>(missing));
    EXPECT_EQ(std::get<BackupError>(missing).text(), "the file doesn't exist");
}

TEST(SettingsBackup, AnImportKeepsThisComputersStateAndItsUndoRestoresThePreviousSettingsExactly)
{
    vumo::test::TempDir dir;
    TestApp app;
    Settings const before = this_computer();
    update_settings(app, [&](Settings& s) { s = before; });
    auto panel = make_panel(app);

    Settings other = default_settings();
    other.theme = ThemeChoice::Dark;
    other.font = "Noto Sans";
    other.recent = { "D:\\elsewhere" };
    other.taskbar_pins_id = "theirs";
    auto const path = dir.join("from another computer.json");
    app::test::write_text(path, *export_document_text(other));

    type_import_path(app, panel, "  \"" + path + "\"  ");
    import_path_confirmed(app, panel);
    EXPECT_EQ(import_path(app, panel), "");
    EXPECT_TRUE(panel.read(app).wants_focus);
    ASSERT_TRUE(wait_for_status(app, panel));
    EXPECT_EQ(status_text(app, panel), "Imported settings from “from another computer.json”");

    auto const& imported = settings_store(app).read(app).settings;
    EXPECT_EQ(imported.theme, ThemeChoice::Dark);
    EXPECT_EQ(imported.font, "Noto Sans");
    EXPECT_EQ(imported.recent, before.recent);
    EXPECT_EQ(imported.window, before.window);
    EXPECT_EQ(imported.session_windows, before.session_windows);
    EXPECT_EQ(imported.taskbar_pins_id, before.taskbar_pins_id);
    EXPECT_TRUE(imported.redirection_guard_by_policy);
    EXPECT_FALSE(imported.rest.contains("vumo_settings_export"));

    undo_settings_import(app, panel);
    EXPECT_EQ(settings_store(app).read(app).settings, before);
    EXPECT_EQ(status_text(app, panel), "Restored the settings from before the import");
    // Only one undo: the status no longer holds the previous settings.
    undo_settings_import(app, panel);
    EXPECT_EQ(settings_store(app).read(app).settings, before);
    EXPECT_FALSE(panel.read(app).status);

    // A failed import changes nothing and says why.
    type_import_path(app, panel, dir.join("nothing.json"));
    import_path_confirmed(app, panel);
    ASSERT_TRUE(wait_for_status(app, panel));
    EXPECT_EQ(status_text(app, panel), "Couldn't import “nothing.json”: the file doesn't exist");
    EXPECT_EQ(settings_store(app).read(app).settings, before);
}

TEST(SettingsBackup, ImportPathsAndNames)
{
    struct {
        char const* typed;
        char const* path;
    } const cases[] = {
        { "  \"C:\\a b\\s.json\"  ", "C:\\a b\\s.json" },
        { "\"\"C:\\x.json\"\"", "C:\\x.json" },
        { " \" \" ", "" },
        { "C:\\plain.json", "C:\\plain.json" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(trim_import_path(c.typed), c.path);
    }
    EXPECT_EQ(import_display_name("C:\\Users\\a\\Downloads\\s.json"), "s.json");
    EXPECT_EQ(import_display_name("C:\\"), "C:\\");

    std::set<std::string> taken { "Vumo settings 2026-03-07.json" };
    auto exists = [&](std::string const& name) { return taken.contains(name); };
    EXPECT_EQ(export_file_name(CalendarDate { 2026, 3, 7 }, exists), "Vumo settings 2026-03-07 (2).json");
    EXPECT_EQ(export_file_name(std::nullopt, exists), "Vumo settings.json");
}
