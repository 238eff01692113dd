#pragma once

// The dispatcher of the Settings page's events. The page and the pages it hosts do not act on the
// window themselves: they send events, and the window's workspace handles them here. It closes
// the page, reveals a file, runs the file picker for three kinds of files and applies the chosen
// file, opens What's New, starts the settings export, runs the problem-report actions and hands
// over to the layout editor.
//
// Everything here runs on the UI thread; the picker and the report actions run on named threads
// ("pick-file", "report-copy", "report-save", "report-email") whose one result a foreground task
// applies.

#include "app/start/file_picker.h"
#include "app/workspace/settings_panel/backup/backup.h"
#include "gui/app/app.h"
#include "platform/error.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vumo::app {

enum class PickKind : uint8_t {
    BackgroundPicture = 0,
    OpenWithProgram = 1,
    SettingsImport = 2,
};

enum class ReportAction : uint8_t {
    Copy = 0,
    Email = 1,
    Save = 2,
};

struct SettingsPanelEvent {
    struct Dismiss { };
    struct Reveal {
        std::string path;
    };
    struct PickFile {
        PickKind kind;
    };
    struct OpenWhatsNew {
        std::optional<std::string> version;
    };
    struct ExportSettings { };
    struct Report {
        ReportAction action;
        std::string title; // the report's title text, for a copy
    };
    struct EditLayout { };
    std::variant<Dismiss, Reveal, PickFile, OpenWhatsNew, ExportSettings, Report, EditLayout> value;
};

// What a report action's thread gets and gives back.
struct ReportRequest {
    ReportAction action;
    Settings settings; // a copy of the record
    std::string title;
    std::optional<std::string> folder; // the Downloads folder, for a save
};
using ReportWorker = std::function<std::string(ReportRequest const&)>;

// What the dispatcher needs of its window, workspace and active pane.
class SettingsPageHost {
public:
    virtual ~SettingsPageHost() = default;
    // Closes the page's open popup, else takes the page out and closes its tab.
    virtual void dismiss_settings_page() = 0;
    // The active pane goes to the folder and selects the items when the listing arrives.
    virtual void go_to_location(std::string const& folder, std::vector<std::string> const& select) = 0;
    // The known folders of the active pane's place list.
    virtual std::vector<KnownFolderPlace> places() = 0;
    // The window's native handle when it is a Win32 window.
    virtual void* native_window() = 0;
    // The open Settings page's backup model, when a page is open.
    virtual std::optional<gui::WeakEntity<BackupPanel>> settings_page() = 0;
    // Runs on the "pick-file" thread: the Open dialog in a child process, unless a host has
    // another way to ask.
    virtual FilePicker file_picker() { return pick_file; }
    // Builds the What's New page for the request and shows it in its tab.
    virtual void open_whats_new(std::optional<std::string> const& version) = 0;
    // The report page's worker (runs on its thread) and where its outcome goes back.
    virtual ReportWorker report_worker() = 0;
    virtual void report_finished(ReportAction action, std::string outcome) = 0;
    // Takes the Settings page out and closes its tab; then starts the layout editor.
    virtual void close_settings_page_tab() = 0;
    virtual void start_layout_edit() = 0;
    virtual void redraw() = 0;
};

// The request of a pick kind: translated title and filter, patterns and start folder.
PickRequest pick_request(
    PickKind kind, Settings const& settings, std::vector<KnownFolderPlace> const& places, void* owner);

// Handles one event. `host` must outlive the tasks it starts: the workspace that owns the page.
void handle_file_pick(gui::App& app, std::shared_ptr<SettingsPageHost> const& host, SettingsPanelEvent const& event);

// Applies a chosen file of a pick kind.
void apply_picked_file(gui::App& app, SettingsPageHost& host, PickKind kind, std::string const& path);

// The parent folder and the last component of a path, when it has both.
std::optional<std::pair<std::string, std::string>> split_parent(std::string_view path);

} // namespace vumo::app
