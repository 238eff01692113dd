#pragma once

// The two settings that decide which items every folder listing leaves out, `hide_dotfiles` and
// `show_protected`, carried from the settings store into the process-wide rules that the listing
// service and the watch hub read on their own threads (core/model/item_state.h). A change of either
// raises the rules' epoch, so that listings kept under the old rules are listed again.
//
// UI thread.

#include "app/settings/settings_store.h"
#include "gui/app/app.h"

namespace vumo::app {

// Applies the store's record now and after every change of it, while the store lives.
void follow_hidden_item_settings(gui::App& app, gui::Entity<SettingsStore> const& store);

} // namespace vumo::app
