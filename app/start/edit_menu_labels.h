#pragma once

// The labels of the text field's edit menu in the current language. The field lives in the UI
// library, which has no access to the application's translations: the program hands this function
// to the field's label slot (ui/text_input/edit_menu_labels.h) first thing.

#include "ui/text_input/edit_menu_labels.h"

#include <string>

namespace vumo::app {

std::string translated_edit_menu_label(ui::EditMenuItem item);

} // namespace vumo::app
