#pragma once

// The labels of the text field's edit menu. The text field has no access to the application's
// translations, so it asks one process-wide slot, which the program fills first thing.

#include <cstdint>
#include <string>

namespace vumo::app {

enum class EditCommand : uint8_t {
    Undo,
    Cut,
    Copy,
    Paste,
    Delete,
    SelectAll,
};

// The command's label in the current language.
std::string edit_menu_label(EditCommand command);

using EditMenuLabelProvider = std::string (*)(EditCommand);
// Fills the slot once; later calls leave it as it is.
void set_edit_menu_label_provider(EditMenuLabelProvider provider);
// The label from the slot; the English word while the slot is empty.
std::string edit_menu_label_from_slot(EditCommand command);

} // namespace vumo::app
