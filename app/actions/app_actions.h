#pragma once

// The application's named actions, but for the pane's own (app/actions/explorer_actions.h): what
// key bindings and the command table dispatch, and what the window, its pages and its dialogs
// listen for. Every action is a type without data; its documentation, where it has one, is the
// text that the registry carries.

#include "gui/keys/action.h"

namespace vumo::app {

// The window (key context "Workspace").
GUI_ACTION(workspace, NewTab, "")
GUI_ACTION(workspace, DuplicateTab, "Another tab on this tab's folder, next to it (the tab menu's \"Duplicate\").")
GUI_ACTION(workspace, CloseTab, "")
GUI_ACTION(workspace, ReopenClosedTab, "")
GUI_ACTION(workspace, NextTab, "")
GUI_ACTION(workspace, PrevTab, "")
GUI_ACTION(workspace, NewWindow, "Ctrl+N: another Vumo window, on the folder of this tab.")
GUI_ACTION(workspace, GoHome, "Shows Home in this tab (no key by default, as in File Explorer).")
GUI_ACTION(workspace, OpenPalette, "")
GUI_ACTION(workspace, OpenCommandPalette, "Ctrl+Shift+P: the same box, searching commands.")
GUI_ACTION(workspace, OpenWorkspaces, "The saved workspaces panel.")
GUI_ACTION(workspace, OpenSettings, "")
GUI_ACTION(workspace, OpenSetupGuide, "The welcome page (`workspace/welcome`), again, in a tab of its own.")
GUI_ACTION(workspace, OpenTerminal,
    "A terminal in the current folder, as the menu's \"Open in Terminal\" with nothing\nselected.")
GUI_ACTION(workspace, EditLayout,
    "The pen in the navigation group, \"Edit layout…\" in the regions' menus and the command\npalette: the layout "
    "editor (`workspace/edit_layout`).")
GUI_ACTION(workspace, ToggleSidebar, "Collapses the sidebar to a column of icons, or expands it (Ctrl+B).")
GUI_ACTION(workspace, ToggleSyncBrowsing, "Dual pane: browsing in one side repeats in the other (Ctrl+Shift+S).")
GUI_ACTION(workspace, CompareFolders, "Dual pane: mark what differs between the two folders (Ctrl+Shift+D).")
GUI_ACTION(workspace, SelectDifferences,
    "Dual pane: selects, in both panes, the items that the folder comparison marked as different.")

// The settings page ("SettingsPage").
GUI_ACTION(workspace, NextControl, "")
GUI_ACTION(workspace, PrevControl, "")
GUI_ACTION(workspace, OtherArea, "")
GUI_ACTION(workspace, DropdownUp, "")
GUI_ACTION(workspace, DropdownDown, "")
GUI_ACTION(workspace, DropdownAccept, "")
GUI_ACTION(workspace, CloseSettings, "")

// The settings page's reset confirmation ("SettingsResetDialog").
GUI_ACTION(workspace, CancelReset, "")

// The settings page's uninstall confirmation ("UninstallDialog").
GUI_ACTION(workspace, CancelUninstall, "")

// The sidebar ("Sidebar").
GUI_ACTION(sidebar_keys, SidebarUp, "")
GUI_ACTION(sidebar_keys, SidebarDown, "")
GUI_ACTION(sidebar_keys, SidebarFirst, "")
GUI_ACTION(sidebar_keys, SidebarLast, "")
GUI_ACTION(sidebar_keys, SidebarIn, "Right: expand, or into the expanded folder.")
GUI_ACTION(sidebar_keys, SidebarOut, "Left: collapse, or up to the parent.")
GUI_ACTION(sidebar_keys, SidebarOpen, "Enter or Space: open the row.")
GUI_ACTION(sidebar_keys, SidebarMenu, "Shift+F10 or the Menu key (with or without Shift): the row's menu, beside it.")
GUI_ACTION(sidebar_keys, SidebarRename,
    "F2: renames the row, where its menu has Rename (a favorite, a drive, a network\nplace), as that item does.")
GUI_ACTION(sidebar_keys, SidebarLeave, "Escape: back to the list.")

// Focus moves between the parts of the window; the window serves them ("Workspace").
GUI_ACTION(sidebar_keys, FocusNextRegion,
    "F6: the keyboard goes to the next part of the window (list, sidebar, path bar, the pane\nrow's buttons, search).")
GUI_ACTION(sidebar_keys, FocusPrevRegion, "Shift+F6: the previous part.")
GUI_ACTION(sidebar_keys, FocusNextStop, "Tab: the keyboard goes to the next stop (see [`Stop`]).")
GUI_ACTION(sidebar_keys, FocusPrevStop, "Shift+Tab: the previous stop.")

// The recycle bin page ("RecycleBin").
GUI_ACTION(recycle_bin, RecycleUp, "")
GUI_ACTION(recycle_bin, RecycleDown, "")
GUI_ACTION(recycle_bin, RecyclePageUp, "Page Up: a page of rows up.")
GUI_ACTION(recycle_bin, RecyclePageDown, "Page Down: a page of rows down.")
GUI_ACTION(recycle_bin, RecycleFirst, "Home: the first item, as in the file list.")
GUI_ACTION(recycle_bin, RecycleLast, "End: the last item.")
GUI_ACTION(recycle_bin, RecycleSelectAll, "")
GUI_ACTION(recycle_bin, RecycleMenu, "")
GUI_ACTION(recycle_bin, RecycleConfirm, "")
GUI_ACTION(recycle_bin, RecycleCut, "Ctrl+X: cut the selection, to paste it into a folder (restoring it there).")
GUI_ACTION(recycle_bin, RecyclePurge, "")
GUI_ACTION(recycle_bin, RecycleReload, "")
GUI_ACTION(recycle_bin, RecycleClose, "")

// The error message of the recycle bin page ("RecycleToast").
GUI_ACTION(recycle_bin, RecycleToastPress, "Enter or Space on the error message's Close: closes it.")
GUI_ACTION(recycle_bin, RecycleToastLeave, "Escape on the error message's Close: back to the items; the message stays.")

// The home page ("HomePage").
GUI_ACTION(home, HomeUp, "Up: the card above.")
GUI_ACTION(home, HomeDown, "Down: the card below.")
GUI_ACTION(home, HomeLeft, "Left: the card before, in the same section.")
GUI_ACTION(home, HomeRight, "Right: the card after, in the same section.")
GUI_ACTION(home, HomeFirst, "Home: the first card.")
GUI_ACTION(home, HomeLast, "End: the last card.")
GUI_ACTION(home, HomeOpen, "Enter: opens the card.")
GUI_ACTION(home, HomeMenu, "Shift+F10 or the Menu key (with or without Shift): the card's menu.")
GUI_ACTION(home, HomeRename, "F2: renames the favorite the keyboard is on, as Rename in its menu does.")

// Moving an item of a reorderable list: the home page, the sidebar and the rows of the menu
// preferences page serve the first four, the home page alone MoveAbove and MoveBelow.
GUI_ACTION(key_reorder, MoveEarlier, "Shift+Alt+Up (or Left where the items sit side by side): one place earlier.")
GUI_ACTION(key_reorder, MoveLater, "Shift+Alt+Down (or Right where the items sit side by side): one place later.")
GUI_ACTION(key_reorder, MoveFirst, "Shift+Alt+Home: the first place.")
GUI_ACTION(key_reorder, MoveLast, "Shift+Alt+End: the last place.")
GUI_ACTION(key_reorder, MoveAbove, "Shift+Alt+Up in a grid: to the place in the row above that Up goes to.")
GUI_ACTION(key_reorder, MoveBelow, "Shift+Alt+Down in a grid: to the place in the row below that Down goes to.")

// The Properties window ("Properties").
GUI_ACTION(properties, NextControl, "Tab: the window's next control.")
GUI_ACTION(properties, PrevControl, "Shift+Tab: the window's previous control.")
GUI_ACTION(properties, CloseProperties, "")

// The location palette ("LocationPalette").
GUI_ACTION(palette, PaletteUp, "")
GUI_ACTION(palette, PaletteDown, "")
GUI_ACTION(palette, PaletteSplit, "")

// The rows of the menu preferences page ("MenuPrefRow").
GUI_ACTION(
    menuprefs, RemoveRow, "Delete on a pinned command's or a program's row: removes it, as its Remove button\ndoes.")

// The network connect dialog ("NetDialog").
GUI_ACTION(net_dialog, NetDialogCancel, "")

// The search box of the settings page ("PageSearch").
GUI_ACTION(page_filter, SearchBoxDown, "")

// The archive password prompt ("ArchivePassword").
GUI_ACTION(archive_password, ArchivePasswordCancel, "")

} // namespace vumo::app
