#pragma once

// The application's keymap, built as a whole from the default tables and the user's own keys
// (the setting "shortcuts"), once at start and again whenever that setting changes. UI thread.
//
// A user entry for a command replaces the command's default keys: every single-keystroke binding
// of the command's action to one of its default keys goes, in whatever context it was bound,
// and the user's keys are bound after all defaults in the command's contexts, so that they win
// against a default of the same keystroke in the same context. Extra keys and bindings of
// several keystrokes stay. User texts that do not parse are skipped without a word.

#include "app/commands/command_table.h"
#include "app/forward.h"
#include "gui/app/app.h"
#include "gui/keys/keymap.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::app {

// The "shortcuts" the keymap was last built from. An entity, so that what shows keys (the command
// palette, the keyboard-shortcuts page) can observe it: it is notified after each rebuild.
struct AppliedShortcuts {
    Shortcuts shortcuts;
};

// None before the first build.
std::optional<gui::Entity<AppliedShortcuts>> applied_shortcuts(gui::App const& app);

// Builds or rebuilds the keymap from the store's settings; leaves it as it is when "shortcuts"
// equals the applied copy, since every change of any setting arrives here.
void install_key_bindings(gui::Entity<SettingsStore> const& store, gui::App& app);

// Observes the store: each of its notifications may have changed "shortcuts", so the keymap is
// installed again. Always asks to go on; the observation ends when the store goes.
bool keymap_settings_observer(gui::Entity<SettingsStore> const& store, gui::App& app);

// The first build, then keymap_settings_observer on the store. Called once the store is made,
// before the first window opens.
void start_key_bindings(gui::Entity<SettingsStore> const& store, gui::App& app);

// The canonical text of a text that is exactly one keystroke; none for an empty text, a sequence
// or a text that does not parse.
std::optional<std::string> canonical_keystroke(std::string_view text);

// The bindings, in order, less those that the changed commands replace.
std::vector<gui::KeyBinding> bindings_kept_after_choices(
    std::span<gui::KeyBinding const> bindings, std::span<CommandSpec const* const> changed);

// The bindings of the user's keys, in table order: per command, per context, per key.
std::vector<gui::KeyBinding> user_bindings(std::span<CommandSpec const* const> changed, Shortcuts const& shortcuts);

} // namespace vumo::app
