#pragma once

// The backup and reset section of the Settings page, as models: what the expandable "backup"
// group and the reset-all row show (texts, element ids, colours, which buttons are enabled) and
// what a click on each of their controls does. The section keeps no state of its own: it is built
// anew from the page's BackupPanel on every redraw. Drawing these models needs the shared settings
// rows and buttons of the UI components.
//
// UI thread only.

#include "app/prefs/theme.h"
#include "app/workspace/settings_page_events.h"
#include "app/workspace/settings_panel/backup/backup.h"
#include "ui/theme/theme.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::app {

struct SectionButton {
    std::string label;
    std::string id;
    bool enabled = true;
};

struct SectionRow {
    std::string title;
    std::string description;
    bool import_field = false; // the import path field sits before the button
    SectionButton button;
};

struct SectionNote {
    std::string id = "backup-note";
    std::string text;
    ui::Color colour;
    bool alert = false; // a failure: announced with the alert role
    std::optional<SectionButton> button;
    float text_size = 12; // pixels at the current UI scale
    float gap = 8;
};

struct BackupSection {
    std::string id = "backup";
    std::string icon = "icons/restore.svg";
    std::string title;
    std::string description;
    std::string summary;
    float summary_size = 12;
    ui::Color summary_colour;
    bool open = false;
    // Only while open: the export row, the import row and the status note.
    std::vector<SectionRow> rows;
    std::optional<SectionNote> note;
};

// `style` gives the published accent and the dark flag; the palette comes from them.
BackupSection backup_section(BackupPanel const& panel, StyleSnapshot const& style);

struct ResetAllRow {
    std::string title;
    std::string description;
    SectionButton button;
};
// `changed` is the number of catalogue settings that differ from their defaults.
ResetAllRow reset_all_row(size_t changed);

// What the section's controls do. `send` hands an event to the window's workspace;
// `open_reset_confirmation` opens the page's confirmation for a page number (255: all pages).
struct BackupSectionActions {
    std::function<void(SettingsPanelEvent)> send;
    std::function<void(uint8_t page)> open_reset_confirmation;
};
void backup_section_click(gui::App& app, gui::Entity<BackupPanel> const& panel, std::string_view element_id,
    size_t changed, BackupSectionActions const& actions);

// The catalogue entry of the theme setting.
bool theme_differs(Settings const& a, Settings const& b);
void theme_reset(Settings& target, Settings const& defaults);
std::string theme_value_name(Settings const& settings);

} // namespace vumo::app
