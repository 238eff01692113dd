#pragma once

// The actions of the single-line text field and of the dialog component, which the default
// keymap binds. They belong with those components; until the components exist, their names are
// declared here so that the keymap is complete and every name in the program stays distinct.

#include "gui/keys/action.h"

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

GUI_ACTION(dialog, DialogNext, "Moves the keyboard to the dialog's next control, staying in the dialog.")
GUI_ACTION(dialog, DialogPrev, "Moves the keyboard to the dialog's previous control, staying in the dialog.")

} // namespace vumo::app
