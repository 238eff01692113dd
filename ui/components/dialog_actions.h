#pragma once

// The dialog's keyboard actions: a dialog with a focus handle moves the keyboard between its
// controls with them and never lets it leave (ui/components/dialog.h). The default keymap binds
// Tab and Shift+Tab to them inside every dialog.

#include "gui/keys/action.h"

namespace vumo::ui {

GUI_ACTION(dialog, DialogNext, "Moves the keyboard to the dialog's next control, staying in the dialog.")
GUI_ACTION(dialog, DialogPrev, "Moves the keyboard to the dialog's previous control, staying in the dialog.")

} // namespace vumo::ui
