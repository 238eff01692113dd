#include "app/workspace/settings_panel/backup/backup_section.h"

#include "app/settings/settings_store.h"
#include "gui/test/test_app.h"

#include <gtest/gtest.h>

using namespace vumo;
using namespace vumo::app;
using gui::test::TestApp;

TEST(BackupSection, TheNoteShowsTheLastOutcomeInItsColourWithItsButton)
{
    StyleSnapshot light;
    light.accent = { 0x1e5f7a, 0xffffff, 0x7ab8d4, 0x101010 };
    StyleSnapshot dark_without_accent;
    dark_without_accent.dark = true;
    auto const previous = std::make_shared<Settings const>(default_settings());
    struct {
        char const* name;
        StyleSnapshot style;
        BackupStatus status;
        std::string text;
        uint32_t colour;
        bool alert;
        std::optional<std::string> button;
    } const cases[] = {
        { "exported", light, { BackupStatus::Exported { "C:\\d\\s.json" } }, "Exported: C:\\d\\s.json", 0x1e5f7a, false,
            "backup-reveal" },
        { "imported, palette accent", dark_without_accent, { BackupStatus::Imported { previous, "s.json" } },
            "Imported settings from “s.json”", 0xfb923c, false, "backup-undo" },
        { "undone", light, { BackupStatus::Undone {} }, "Restored the settings from before the import", 0x1b1b1b, false,
            std::nullopt },
        { "failed, light", light, { BackupStatus::Failed { "Couldn't export: disk full" } },
            "Couldn't export: disk full", 0xc4314b, true, std::nullopt },
        { "failed, dark", dark_without_accent, { BackupStatus::Failed { "x" } }, "x", 0xf07a8c, true, std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        BackupPanel panel;
        panel.open_groups = { "backup" };
        panel.status = c.status;
        auto const section = backup_section(panel, c.style);
        ASSERT_EQ(section.rows.size(), 2u);
        EXPECT_EQ(section.rows[0].button.id, "backup-export");
        EXPECT_EQ(section.rows[1].button.id, "backup-browse");
        ASSERT_TRUE(section.note);
        EXPECT_EQ(section.note->text, c.text);
        EXPECT_EQ(uint32_t(vumo::ui::pack(section.note->colour)), c.colour);
        EXPECT_EQ(section.note->alert, c.alert);
        EXPECT_EQ(section.note->button ? std::optional(section.note->button->id) : std::nullopt, c.button);
    }

    // A closed group shows its title and summary only.
    BackupPanel closed;
    closed.status = BackupStatus { BackupStatus::Undone {} };
    StyleSnapshot scaled;
    scaled.ui_scale = 125;
    auto const section = backup_section(closed, scaled);
    EXPECT_FALSE(section.open);
    EXPECT_EQ(section.summary, "Export · Import");
    EXPECT_EQ(section.summary_size, 15.0f);
    EXPECT_FLOAT_EQ(section.summary_colour.a, 0.78f);
    EXPECT_TRUE(section.rows.empty());
    EXPECT_FALSE(section.note);
}

TEST(BackupSection, TheResetRowCountsTheChangedSettings)
{
    struct {
        size_t changed;
        char const* description;
        bool enabled;
    } const cases[] = {
        { 0, "Every setting is at its default", false },
        { 1, "1 setting differs from the default", true },
        { 12, "12 settings differ from the default", true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.changed);
        auto const row = reset_all_row(c.changed);
        EXPECT_EQ(row.title, "Reset all to defaults");
        EXPECT_EQ(row.description, c.description);
        EXPECT_EQ(row.button.id, "settings-reset-all");
        EXPECT_EQ(row.button.label, "Reset…");
        EXPECT_EQ(row.button.enabled, c.enabled);
    }
}

TEST(BackupSection, ClicksSendTheirEventsAndADisabledResetDoesNothing)
{
    TestApp app;
    auto panel = app.make<BackupPanel>([](gui::Context<BackupPanel>&) {
        BackupPanel made;
        made.status = BackupStatus { BackupStatus::Exported { "C:\\d\\s.json" } };
        return made;
    });
    std::vector<std::string> log;
    BackupSectionActions actions {
        [&](SettingsPanelEvent event) {
            if (std::holds_alternative<SettingsPanelEvent::ExportSettings>(event.value))
                log.push_back("export");
            else if (auto* pick = std::get_if<SettingsPanelEvent::PickFile>(&event.value))
                log.push_back("pick " + std::to_string(int(pick->kind)));
            else if (auto* reveal = std::get_if<SettingsPanelEvent::Reveal>(&event.value))
                log.push_back("reveal " + reveal->path);
        },
        [&](uint8_t page) { log.push_back("reset " + std::to_string(page)); },
    };
    for (auto id : { "backup-export", "backup-browse", "backup-reveal", "settings-reset-all" })
        backup_section_click(app, panel, id, 0, actions);
    backup_section_click(app, panel, "settings-reset-all", 3, actions);
    EXPECT_EQ(log, (std::vector<std::string> { "export", "pick 2", "reveal C:\\d\\s.json", "reset 255" }));

    // Undo through the button restores the held settings.
    Settings previous = default_settings();
    previous.font = "before";
    panel.update(app, [&](BackupPanel& p, gui::Context<BackupPanel>&) {
        p.status = BackupStatus { BackupStatus::Imported { std::make_shared<Settings const>(previous), "s.json" } };
    });
    backup_section_click(app, panel, "backup-undo", 0, actions);
    EXPECT_EQ(settings_store(app).read(app).settings.font, "before");
    EXPECT_EQ(panel.read(app).status->text(), "Restored the settings from before the import");
}

TEST(BackupSection, TheThemeEntryOfTheCatalogue)
{
    Settings a = default_settings();
    Settings b = default_settings();
    b.theme = ThemeChoice::Dark;
    b.dark_shade = DarkShade::Gray;
    EXPECT_TRUE(theme_differs(a, b));
    EXPECT_EQ(theme_value_name(b), "Dark");
    EXPECT_EQ(theme_value_name(a), "System");
    theme_reset(b, a);
    EXPECT_FALSE(theme_differs(a, b));
    EXPECT_EQ(b.dark_shade, DarkShade::Gray); // only the theme is reset
}
