#include "app/workspace/settings_panel/backup/backup_section.h"

#include "app/i18n/translate.h"

#include <fmt/core.h>

namespace vumo::app {

namespace {

ui::Palette const& current_palette(StyleSnapshot const& style)
{
    if (!style.dark)
        return ui::light_palette();
    return style.gray ? ui::dark_gray_palette() : ui::dark_palette();
}

ui::Color accent_colour(StyleSnapshot const& style)
{
    auto const published = style.accent[style.dark ? 2 : 0];
    if (published != style_none)
        return ui::unpack(ui::PackedColor(published));
    return current_palette(style).accent;
}

ui::Color secondary_colour(StyleSnapshot const& style)
{
    ui::Palette const& palette = current_palette(style);
    return ui::with_alpha(palette.text, palette.secondary_text);
}

} // namespace

BackupSection backup_section(BackupPanel const& panel, StyleSnapshot const& style)
{
    float const scale = float(style.ui_scale) / 100.0f;
    BackupSection section;
    section.title = translate_or_key("backup.title");
    section.description = translate_or_key("backup.desc");
    section.summary = translate_or_key("backup.summary");
    section.summary_size = 12 * scale;
    section.summary_colour = secondary_colour(style);
    section.open = panel.open_groups.contains("backup");
    if (!section.open)
        return section;

    section.rows.push_back({ translate_or_key("backup.export_title"), translate_or_key("backup.export_desc"), false,
        { translate_or_key("backup.export"), "backup-export" } });
    section.rows.push_back({ translate_or_key("backup.import_title"), translate_or_key("backup.import_desc"), true,
        { translate_or_key("settings.browse"), "backup-browse" } });
    if (!panel.status)
        return section;

    SectionNote note;
    note.text = panel.status->text();
    note.text_size = 12 * scale;
    note.gap = 8 * scale;
    struct {
        StyleSnapshot const& style;
        SectionNote& note;
        void operator()(BackupStatus::Exported const&) const
        {
            note.colour = accent_colour(style);
            note.button = SectionButton { translate_or_key("backup.reveal"), "backup-reveal" };
        }
        void operator()(BackupStatus::Imported const&) const
        {
            note.colour = accent_colour(style);
            note.button = SectionButton { translate_or_key("backup.undo"), "backup-undo" };
        }
        void operator()(BackupStatus::Undone const&) const { note.colour = secondary_colour(style); }
        void operator()(BackupStatus::Failed const&) const
        {
            note.colour = current_palette(style).danger;
            note.alert = true;
        }
    } visitor { style, note };
    std::visit(visitor, panel.status->value);
    section.note = std::move(note);
    return section;
}

ResetAllRow reset_all_row(size_t changed)
{
    ResetAllRow row;
    row.title = translate_or_key("settings.reset_all");
    // The plural form is chosen this way in every language.
    if (changed == 0)
        row.description = translate_or_key("settings.reset_all_none");
    else
        row.description = translate_or_key(
            changed == 1 ? text_key("settings.reset_all_changed_one") : text_key("settings.reset_all_changed_other"),
            { { "count", std::to_string(changed) } });
    row.button = { translate_or_key("settings.reset_all_button"), "settings-reset-all", changed > 0 };
    return row;
}

void backup_section_click(gui::App& app, gui::Entity<BackupPanel> const& panel, std::string_view element_id,
    size_t changed, BackupSectionActions const& actions)
{
    if (element_id == "backup-export") {
        actions.send({ SettingsPanelEvent::ExportSettings {} });
    } else if (element_id == "backup-browse") {
        actions.send({ SettingsPanelEvent::PickFile { PickKind::SettingsImport } });
    } else if (element_id == "backup-reveal") {
        auto const& status = panel.read(app).status;
        if (auto const* exported = status ? std::get_if<BackupStatus::Exported>(&status->value) : nullptr)
            actions.send({ SettingsPanelEvent::Reveal { exported->path } });
    } else if (element_id == "backup-undo") {
        undo_settings_import(app, panel);
    } else if (element_id == "settings-reset-all") {
        // A disabled button ignores clicks.
        if (changed > 0)
            actions.open_reset_confirmation(255);
    }
}

bool theme_differs(Settings const& a, Settings const& b) { return a.theme != b.theme; }

void theme_reset(Settings& target, Settings const& defaults) { target.theme = defaults.theme; }

std::string theme_value_name(Settings const& settings)
{
    switch (settings.theme) {
    case ThemeChoice::Light:
        return translate_or_key("settings.theme_light");
    case ThemeChoice::Dark:
        return translate_or_key("settings.theme_dark");
    case ThemeChoice::System:
        break;
    }
    return translate_or_key("settings.theme_system");
}

} // namespace vumo::app
