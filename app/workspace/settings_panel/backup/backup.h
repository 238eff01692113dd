#pragma once

// Settings export and import. An export writes a copy of the settings document with the tag key
// vumo_settings_export into the Downloads folder (else the user folder) under a dated name; an
// import reads such a file, or a plain settings.json, on a thread of its own, applies it while
// keeping what describes this computer's windows, and keeps the settings from before so that the
// import can be undone once. The outcome of each step becomes the backup section's status.
//
// Workers ("settings-export", "settings-import") touch only their own copies and the file system;
// a foreground task on the UI thread receives their one result and alone turns it into a status.

#include "app/settings/settings.h"
#include "app/settings/settings_store.h"
#include "core/fs/io_error.h"
#include "core/json/reader.h"
#include "gui/app/app.h"
#include "ui/text_input/text_input.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vumo::app {

struct BackupError {
    enum class Kind : uint8_t {
        Unserializable, // the JSON writer's error
        Missing, // the file does not exist
        Read,
        Write,
        NotJson,
        NotVumo,
        Broken, // the settings reader refused it
    };
    Kind kind;
    std::string detail; // the writer's or reader's message, or the system's
    std::string path;

    // The text shown as the error.
    std::string text() const;
};

struct BackupStatus {
    struct Exported {
        std::string path;
    };
    struct Imported {
        std::shared_ptr<Settings const> previous; // the settings from before the import
        std::string name;
    };
    struct Undone { };
    struct Failed {
        std::string message;
    };
    std::variant<Exported, Imported, Undone, Failed> value;

    // The note's text.
    std::string text() const;
};

// What the backup section reads from the Settings page: its open groups, the import path field
// and the status. Lives on the UI thread.
struct BackupPanel {
    std::set<std::string> open_groups;
    // The import path field and the panel's subscription to its Enter and Escape; a panel not made
    // by new_backup_panel has none and draws no field.
    gui::Entity<ui::TextInput> import_field;
    gui::Subscription import_events;
    std::optional<BackupStatus> status;
    // Enter or Escape in the import field gives the keyboard back to the page: its next render
    // does, and clears this.
    bool wants_focus = false;
};

// A panel with its import path field, whose Enter imports the path it holds.
BackupPanel new_backup_panel(gui::Context<BackupPanel>& cx);

// A known folder of the active pane's place list (0 user folder, 1 Desktop, 2 Downloads, ...).
struct KnownFolderPlace {
    uint8_t known_folder = 0;
    std::string path;
};
inline constexpr uint8_t known_folder_user = 0;
inline constexpr uint8_t known_folder_downloads = 2;

// The first Downloads place, else the first user-folder place.
std::optional<std::string> export_folder(std::vector<KnownFolderPlace> const& places);
std::optional<std::string> downloads_folder(std::vector<KnownFolderPlace> const& places);

struct CalendarDate {
    int year = 0;
    int month = 0;
    int day = 0;
};
// Today's date in the local time zone; none when the conversion fails.
std::optional<CalendarDate> local_date_today();

// The six fields that describe this computer rather than the user's preferences.
Settings with_kept_fields_reset(Settings settings);
// `incoming` with the six kept fields taken from `current`.
Settings merge_imported_settings(Settings const& current, Settings incoming);

// The export file's text: kept fields at their defaults, the tag, the acrylic rule, pretty.
Result<std::string> export_document_text(Settings const& settings);
// "Vumo settings 2026-03-07" (or "Vumo settings" without a date), then ".json", or " (2).json" and
// upward while `exists` says the name is taken; the plain name when all up to 99999 are taken.
std::string export_file_name(std::optional<CalendarDate> date, std::function<bool(std::string const&)> const& exists);

// The worker: writes the export file into `folder`; the full path or the error.
std::variant<std::string, BackupError> export_settings(
    Settings const& snapshot, std::string const& folder, std::optional<CalendarDate> date);
// The worker of an import: the record or the error.
std::variant<Settings, BackupError> read_settings_backup(std::string const& path);

// The display name of an import: the path's last component.
std::string import_display_name(std::string_view path);
// The field's text trimmed of white space, then of double quotes at both ends, then of white space.
std::string trim_import_path(std::string_view text);

// The application's short-lived worker threads of the Settings page (export, import, file picks,
// report actions), joined when the application goes.
SaveThreads& settings_page_workers(gui::App& app);

// Shows the status on the page when it still exists: replaces the old one, opens the backup group.
void show_backup_status(gui::App& app, gui::WeakEntity<BackupPanel> const& panel, BackupStatus status);

// Starts an export on "settings-export"; its status goes to `panel`.
void start_settings_export(
    gui::App& app, std::vector<KnownFolderPlace> const& places, gui::WeakEntity<BackupPanel> panel);
// Starts an import on "settings-import"; its status goes to `panel` when given and still there.
void spawn_settings_import(gui::App& app, std::string path, gui::WeakEntity<BackupPanel> panel);
// Applies the worker's result: the store takes the imported record (kept fields from now), the
// panel gets the status.
void finish_settings_import(gui::App& app, std::string const& name, std::variant<Settings, BackupError> result,
    gui::WeakEntity<BackupPanel> const& panel);
// The undo button: restores the settings held by an Imported status (kept fields as they are now).
void undo_settings_import(gui::App& app, gui::Entity<BackupPanel> const& panel);
// The import path field's Enter: the field's text, trimmed, is imported and the field emptied; an
// empty text does nothing. Either way the page takes the keyboard back.
void import_path_confirmed(gui::App& app, gui::Entity<BackupPanel> const& panel);

} // namespace vumo::app
