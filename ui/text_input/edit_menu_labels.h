#pragma once

// The rows of a text field's edit menu and their labels. The labels are the application's
// translations, which this library cannot reach: the application fills a process-wide slot once
// at start-up, before the UI starts, and the menu asks it on every render. Without it the menu
// shows the English words.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vumo::ui {

// The rows in the order they appear; the row's index is its value.
enum class EditMenuItem : uint8_t {
    Undo = 0,
    Cut = 1,
    Copy = 2,
    Paste = 3,
    Delete = 4,
    SelectAll = 5,
};
inline constexpr size_t g_edit_menu_rows = 6;

// The row at an index; none past the last row.
std::optional<EditMenuItem> edit_menu_item_at(size_t index);

using EditMenuLabelProvider = std::string (*)(EditMenuItem);
// Fills the slot; later calls leave it as it is. Any thread.
void set_edit_menu_label_provider(EditMenuLabelProvider provider);
// The label from the slot; the English word while the slot is empty.
std::string edit_menu_label(EditMenuItem item);
// The English word.
std::string_view edit_menu_english_label(EditMenuItem item);

} // namespace vumo::ui
