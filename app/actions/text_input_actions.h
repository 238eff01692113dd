#pragma once

// The actions of the single-line text field and of the dialog component, which the default
// keymap binds. The text field's belong with that component; until it exists, their names are
// declared here so that the keymap is complete and every name in the program stays distinct.
// The dialog's are declared with the dialog (ui/components/dialog_actions.h).

#include "gui/keys/action.h"
#include "ui/components/dialog_actions.h"

namespace vumo::app {

GUI_ACTION(text_input, Backspace, "")
GUI_ACTION(text_input, Delete, "")
GUI_ACTION(text_input, Left, "")
GUI_ACTION(text_input, Right, "")
GUI_ACTION(text_input, SelectLeft, "")
GUI_ACTION(text_input, SelectRight, "")
GUI_ACTION(text_input, WordLeft, "")
GUI_ACTION(text_input, WordRight, "")
GUI_ACTION(text_input, SelectWordLeft, "")
GUI_ACTION(text_input, SelectWordRight, "")
GUI_ACTION(text_input, DeleteWordLeft, "")
GUI_ACTION(text_input, DeleteWordRight, "")
GUI_ACTION(text_input, SelectHome, "")
GUI_ACTION(text_input, SelectEnd, "")
GUI_ACTION(text_input, SelectAll, "")
GUI_ACTION(text_input, Paste, "")
GUI_ACTION(text_input, Copy, "")
GUI_ACTION(text_input, Cut, "")
GUI_ACTION(text_input, Undo, "")
GUI_ACTION(text_input, Home, "")
GUI_ACTION(text_input, End, "")
GUI_ACTION(text_input, Confirm, "")
GUI_ACTION(text_input, Cancel, "")
GUI_ACTION(text_input, OpenMenu, "")
GUI_ACTION(text_input, MenuUp, "")
GUI_ACTION(text_input, MenuDown, "")

// The dialog component's own actions, under the names the keymap uses.
namespace dialog = ui::dialog;

} // namespace vumo::app
