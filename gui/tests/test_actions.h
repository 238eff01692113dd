#pragma once

// Actions for the tests of keys, focus and dispatch, named as the program's own are. Declared
// once for the whole test program: the registry holds one type per name.

#include "gui/keys/action.h"

namespace test_actions {

GUI_ACTION(dialog, DialogNext, "Moves the keyboard to the dialog's next control, staying in the dialog.")
GUI_ACTION(explorer, ConfirmOk, "")
GUI_ACTION(explorer, CopyFiles, "")
GUI_ACTION(explorer, DeleteFiles, "")
GUI_ACTION(explorer, FailedPress, "")
GUI_ACTION(explorer, LookZoomOut, "")
GUI_ACTION(explorer, NewFolder, "")
GUI_ACTION(explorer, OpenSelected, "")
GUI_ACTION(explorer, PanelClear, "")
GUI_ACTION(explorer, PathAccept, "")
GUI_ACTION(explorer, RedoFileOp, "")
GUI_ACTION(explorer, Refresh, "")
GUI_ACTION(explorer, SelectFirst, "")
GUI_ACTION(explorer, SelectNext, "")
GUI_ACTION(explorer, UndoFileOp, "")
GUI_ACTION(explorer, ViewDetails, "")
GUI_ACTION(properties, CloseProperties, "")
GUI_ACTION(sidebar_keys, FocusNextRegion, "")
GUI_ACTION(sidebar_keys, FocusNextStop, "Tab: the keyboard goes to the next stop.")
GUI_ACTION(sidebar_keys, FocusPrevStop, "")
GUI_ACTION(sidebar_keys, SidebarOpen, "Enter or Space: open the row.")
GUI_ACTION(text_input, Confirm, "")
GUI_ACTION(text_input, Home, "")
GUI_ACTION(text_input, MenuDown, "")
GUI_ACTION(text_input, Undo, "")
GUI_ACTION(workspace, CloseTab, "")
GUI_ACTION(workspace, NextControl, "")
GUI_ACTION(workspace, OtherArea, "")
GUI_ACTION(workspace, PrevControl, "")

} // namespace test_actions
