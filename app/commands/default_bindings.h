#pragma once

// The default keymap: the text field's bindings, the pane's (with the dialog component's), those
// of the window, its pages and dialogs, and the location palette's, each a constant table in the
// order it is added. A text in these tables that does not parse is a broken invariant.

#include "gui/forward.h"
#include "gui/keys/keymap.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace vumo::app {

// How the items of a reorderable list sit, which decides what the arrow keys do when moving one.
enum class ReorderLayout : uint8_t {
    Column = 0, // one under the other: up and down
    SideBySide = 1, // also side by side: up and left are earlier, down and right later
    Grid = 2, // rows of a grid: up and down go to the row above or below
};

std::vector<gui::KeyBinding> dialog_bindings();
std::vector<gui::KeyBinding> text_input_bindings();
// Starts with the dialog component's bindings.
std::vector<gui::KeyBinding> explorer_bindings();
std::vector<gui::KeyBinding> workspace_bindings();
std::vector<gui::KeyBinding> reorder_bindings(std::string_view context, ReorderLayout layout);
std::vector<gui::KeyBinding> location_palette_bindings();

// Each adds its table to the application's keymap.
void text_input_key_bindings(gui::App& app);
void explorer_key_bindings(gui::App& app);
void workspace_key_bindings(gui::App& app);

} // namespace vumo::app
