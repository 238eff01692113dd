#pragma once

// The confirmation of a reset of one page or of every page: a dialog over the Settings page that
// says how many settings go back to their defaults, names them with their current values, and
// offers Cancel and Reset. It shows while the page's ResetPanel holds a prompt.
//
// UI thread only.

#include "app/workspace/settings_panel/reset.h"
#include "gui/element/element.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vumo::app {

// At most this many settings are named; the others are counted.
inline constexpr size_t reset_dialog_named_rows = 5;

struct ResetDialogTexts {
    std::string title;
    std::string message;
    struct Row {
        std::string name;
        std::string value; // the current value, in words
    };
    std::vector<Row> rows; // the first ones, with their values
    std::string more; // " and 3 more" after them, or empty
    std::string cancel;
    std::string confirm;
};
ResetDialogTexts reset_dialog_texts(ResetPrompt const& prompt, Settings const& settings);

// The dialog ("settings-reset-dialog") while a reset waits for confirmation, else none. Its
// buttons ("settings-reset-cancel", "settings-reset-confirm"), Escape and a press beside it act on
// the panel with the app's settings store. With `export_first` it also offers to export the
// settings instead ("settings-reset-export"): the dialog closes without a reset and the export
// starts. Lay it over the page: it fills its parent.
std::optional<gui::AnyElement> render_reset_dialog(
    gui::Window& window, gui::App& app, gui::Entity<ResetPanel> const& panel, std::function<void()> export_first = {});

// The note after a confirmed reset ("settings-reset-note"): how many settings were reset, and the
// undo button ("settings-reset-undo"); none while there is nothing to undo.
std::optional<gui::AnyElement> render_reset_note(gui::App& app, gui::Entity<ResetPanel> const& panel);

} // namespace vumo::app
