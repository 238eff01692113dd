#pragma once

// The commands whose keys the user can change: each with its default keys, the key contexts in
// which the user's keys for it are bound, and the action it dispatches. The command palette, the
// keyboard-shortcuts page and the automation interface read the same table. The order matters:
// the user's bindings are added in it, so of two commands given one key in one context the later
// one wins.

#include "gui/keys/action.h"

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::app {

// The setting "shortcuts": command id -> the user's key texts for it, replacing its default keys
// (an empty list leaves the command without keys).
using Shortcuts = std::map<std::string, std::vector<std::string>>;

enum class ChangesFiles : bool { No, Yes };
enum class Global : bool { No, Yes };

struct CommandSpec {
    // Stable and unique in the table: the name under which "shortcuts" holds the user's keys.
    std::string_view id;
    // "cmd." followed by the id.
    std::string label_key;
    std::vector<std::string_view> contexts;
    // Bound by the default keymap; a user binding of the command replaces them in every context.
    std::vector<std::string_view> default_keys;
    // Also bound by the default keymap, and left in place by a user binding.
    std::vector<std::string_view> extra_keys;
    std::unique_ptr<gui::Action> (*build)();
    // The automation interface refuses to run a command that changes files.
    bool changes_files = false;
    // The system-wide hot key: never bound in the keymap.
    bool global = false;
};

std::span<CommandSpec const> command_table();
CommandSpec const* find_command(std::string_view id);

// The command's keys as they stand: a copy of the user's list when `shortcuts` names the command
// (an empty one included), else its default keys. Extra keys are never among them.
std::vector<std::string> command_keys(CommandSpec const& command, Shortcuts const& shortcuts);

} // namespace vumo::app
