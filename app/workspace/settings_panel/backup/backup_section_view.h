#pragma once

// The backup and reset section of the Settings page as elements: the expandable "backup" group
// with its export row, import row (the panel's path field and Browse) and status note, and the
// reset-all row. They draw the section's models (backup_section.h) and route every click through
// backup_section_click, so what a control does is decided in one place.
//
// UI thread only.

#include "app/prefs/theme.h"
#include "app/workspace/settings_panel/backup/backup_section.h"
#include "gui/element/element.h"
#include "gui/input/focus.h"
#include "gui/window/window.h"

#include <memory>
#include <optional>

namespace vumo::app {

// What the section's elements need of the Settings page.
struct BackupSectionContext {
    gui::Entity<BackupPanel> panel;
    StyleSnapshot style; // the published style values
    // The page's focus, where Enter and Escape in the import path field send the keys.
    gui::FocusHandle page;
    // The number of settings that differ from their defaults.
    size_t changed = 0;
    // Shared by the listeners of every control: they outlive the frame that made them.
    std::shared_ptr<BackupSectionActions const> actions;
    // Tracked by the reset-all button, where the focus returns when its confirmation closes.
    std::optional<gui::FocusHandle> reset_all_focus;
};

// The group, open or closed as the panel's open groups say; a click on its header opens or
// closes it.
gui::AnyElement backup_section_view(gui::Window& window, gui::App& app, BackupSectionContext const& context);
// The rows and the status note of the open group.
gui::AnyElement backup_section_body_view(gui::Window& window, gui::App& app, BackupSectionContext const& context);
// The reset-all row; its button is disabled while no setting differs from its default.
gui::AnyElement reset_all_row_view(BackupSectionContext const& context);

} // namespace vumo::app
