#pragma once

// The keyboard actions of a text field. The field's view listens for all of them while it holds
// the focus; the default keymap binds them in the "TextInput" key context. Typed characters are
// not actions: they arrive through the field's input handler.

#include "gui/keys/action.h"

namespace vumo::ui {

GUI_ACTION(text_input, Left, "Moves the caret one character left.")
GUI_ACTION(text_input, Right, "Moves the caret one character right.")
GUI_ACTION(text_input, SelectLeft, "Extends the selection one character left.")
GUI_ACTION(text_input, SelectRight, "Extends the selection one character right.")
GUI_ACTION(text_input, WordLeft, "Moves the caret to the start of the word.")
GUI_ACTION(text_input, WordRight, "Moves the caret to the end of the word.")
GUI_ACTION(text_input, SelectWordLeft, "Extends the selection to the start of the word.")
GUI_ACTION(text_input, SelectWordRight, "Extends the selection to the end of the word.")
GUI_ACTION(text_input, Home, "Moves the caret to the start of the text.")
GUI_ACTION(text_input, End, "Moves the caret to the end of the text.")
GUI_ACTION(text_input, SelectHome, "Extends the selection to the start of the text.")
GUI_ACTION(text_input, SelectEnd, "Extends the selection to the end of the text.")
GUI_ACTION(text_input, SelectAll, "Selects all the text.")
GUI_ACTION(text_input, Backspace, "Deletes the selection, or the character before the caret.")
GUI_ACTION(text_input, Delete, "Deletes the selection, or the character after the caret.")
GUI_ACTION(text_input, DeleteWordLeft, "Deletes back to the start of the word.")
GUI_ACTION(text_input, DeleteWordRight, "Deletes up to the end of the word.")
GUI_ACTION(text_input, Undo, "Undoes the last edit.")
GUI_ACTION(text_input, Cut, "Cuts the selection.")
GUI_ACTION(text_input, Copy, "Copies the selection.")
GUI_ACTION(text_input, Paste, "Pastes over the selection.")
GUI_ACTION(text_input, Confirm, "Enter: reports [`InputEvent::Confirm`].")
GUI_ACTION(text_input, Cancel, "Escape: reports [`InputEvent::Cancel`].")
GUI_ACTION(text_input, OpenMenu, "Opens the edit menu (the menu key, Shift+F10).")
GUI_ACTION(text_input, MenuUp, "Moves up the open edit menu.")
GUI_ACTION(text_input, MenuDown, "Moves down the open edit menu.")

} // namespace vumo::ui
