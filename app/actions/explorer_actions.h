#pragma once

// The named actions of the pane and of everything inside it: the file list with its preview, the
// dialogs of file operations, menus, the search panel, the filter box, the address bar, toasts
// and the page of a folder that cannot be opened. Types without data, as every action.
//
// Names that are easy to misread: ViewIcons is the large-icons view, beside ViewIconsExtraLarge,
// ViewIconsMedium and ViewIconsSmall; Escape is the file list's alone; PanelEnter belongs to the
// filter box. LookZoomIn documents the keys of all three zoom actions, ExtendLeft those of
// ExtendRight too.

#include "gui/keys/action.h"

namespace vumo::app {

// The pane's root element and its title row ("Explorer"). The window listens as well for GoBack,
// GoForward, GoUp, FocusPathBar, FocusFilter, FocusSearch and FocusComputerSearch, and the
// settings page for FocusFilter.
GUI_ACTION(explorer, RenameFile, "")
GUI_ACTION(explorer, RenameNext, "Tab in the rename box: commits and renames the next item.")
GUI_ACTION(explorer, RenamePrev, "Shift+Tab in the rename box: commits and renames the previous item.")
GUI_ACTION(explorer, NewFolder, "")
GUI_ACTION(explorer, CopyFiles, "")
GUI_ACTION(explorer, CutFiles, "")
GUI_ACTION(explorer, PasteFiles, "")
GUI_ACTION(explorer, DeleteFiles, "")
GUI_ACTION(explorer, DeletePermanently, "")
GUI_ACTION(explorer, UndoFileOp, "")
GUI_ACTION(explorer, RedoFileOp, "")
GUI_ACTION(explorer, CopyToPeer, "")
GUI_ACTION(explorer, MoveToPeer, "")
GUI_ACTION(explorer, CopyAsPath,
    "Ctrl+Shift+C: quoted paths of the selection, one per line, or the current folder if\nnothing is selected.")
GUI_ACTION(explorer, AddToShelf, "Ctrl+Shift+A: put the selection on the shelf.")
GUI_ACTION(explorer, GoBack, "")
GUI_ACTION(explorer, GoForward, "")
GUI_ACTION(explorer, GoUp, "")
GUI_ACTION(explorer, Refresh, "")
GUI_ACTION(explorer, FocusPathBar, "")
GUI_ACTION(explorer, FocusFilter, "")
GUI_ACTION(explorer, FocusSearch, "")
GUI_ACTION(explorer, FocusComputerSearch, "Ctrl+K: the search box, searching the whole computer.")
GUI_ACTION(explorer, FocusOtherPane, "")
GUI_ACTION(explorer, ToggleSearchMode, "")
GUI_ACTION(explorer, ToggleHidden, "")
GUI_ACTION(explorer, ToggleExtensions,
    "Shows or hides file name extensions, as the view options' switch does (no key by\ndefault).")
GUI_ACTION(explorer, TogglePreviewDetails,
    "Folds the preview pane's details away or brings them back, as the button over them\ndoes (no key by default).")
GUI_ACTION(explorer, ToggleTree, "Details view: folders expand in the list (setting, also in the view options flyout).")
GUI_ACTION(explorer, ViewDetails, "")
GUI_ACTION(explorer, ViewIconsExtraLarge, "Extra large icons (Ctrl+Shift+1).")
GUI_ACTION(explorer, ViewIcons, "Large icons (Ctrl+Shift+2).")
GUI_ACTION(explorer, ViewIconsMedium, "Medium icons (Ctrl+Shift+3).")
GUI_ACTION(explorer, ViewIconsSmall, "Small icons (Ctrl+Shift+4).")
GUI_ACTION(explorer, ViewColumns, "")
GUI_ACTION(explorer, ViewPhotos, "The photo wall (Ctrl+Shift+9).")

// The file list ("FileList"); the filter box also takes SelectNext, to move into the list.
GUI_ACTION(explorer, SelectPrev, "")
GUI_ACTION(explorer, SelectNext, "")
GUI_ACTION(explorer, SelectFirst, "")
GUI_ACTION(explorer, SelectLast, "")
GUI_ACTION(explorer, SelectPageUp, "")
GUI_ACTION(explorer, SelectPageDown, "")
GUI_ACTION(explorer, SelectAll, "")
GUI_ACTION(explorer, MoveLeft, "")
GUI_ACTION(explorer, MoveRight, "")
GUI_ACTION(explorer, ExtendPrev, "")
GUI_ACTION(explorer, ExtendNext, "")
GUI_ACTION(explorer, ExtendLeft, "Shift+Left and Shift+Right: one item back or on in the views with several to a row.")
GUI_ACTION(explorer, ExtendRight, "")
GUI_ACTION(explorer, ExtendFirst, "")
GUI_ACTION(explorer, ExtendLast, "")
GUI_ACTION(explorer, ExtendPageUp, "")
GUI_ACTION(explorer, ExtendPageDown, "")
GUI_ACTION(explorer, ToggleCursor, "")
GUI_ACTION(explorer, OpenSelected, "")
GUI_ACTION(explorer, OpenInNewTab, "")
GUI_ACTION(explorer, OpenInSplit,
    "The folder under the cursor opens in the other side of a split tab, splitting it first\nwhen it isn't (no key by "
    "default).")
GUI_ACTION(explorer, OpenLocation, "")
GUI_ACTION(explorer, ShowProperties, "Alt+Enter: the Properties window for the selection.")
GUI_ACTION(explorer, OpenContextMenu, "")
GUI_ACTION(explorer, OpenExtendedContextMenu, "")
GUI_ACTION(explorer, SpacePreview,
    "Space: Quick Look (or the external preview program), a command like the others so its\nkey can be changed or "
    "cleared.")
GUI_ACTION(explorer, LookZoomIn, "Ctrl+= / Ctrl+- / Ctrl+0 in Quick Look: zoom the preview in, out, back to normal.")
GUI_ACTION(explorer, LookZoomOut, "")
GUI_ACTION(explorer, LookZoomReset, "")
GUI_ACTION(explorer, LookOpenWith, "Ctrl+Shift+Enter in Quick Look: choose the app to open the item with.")
GUI_ACTION(explorer, Escape, "")

// The name conflict dialog ("ConflictDialog").
GUI_ACTION(explorer, ConflictUp, "")
GUI_ACTION(explorer, ConflictDown, "")
GUI_ACTION(explorer, ConflictFirst, "")
GUI_ACTION(explorer, ConflictLast, "")
GUI_ACTION(explorer, ConflictPrevChoice, "")
GUI_ACTION(explorer, ConflictNextChoice, "")
GUI_ACTION(explorer, ConflictKeepBoth, "")
GUI_ACTION(explorer, ConflictReplace, "")
GUI_ACTION(explorer, ConflictSkip, "")
GUI_ACTION(explorer, ConflictKeepBothAll, "")
GUI_ACTION(explorer, ConflictReplaceAll, "")
GUI_ACTION(explorer, ConflictSkipAll, "")
GUI_ACTION(explorer, ConflictGo, "")
GUI_ACTION(explorer, ConflictCancel, "")

// The confirm dialog ("ConfirmDialog"), also that of the recycle bin page.
GUI_ACTION(explorer, ConfirmOk, "")
GUI_ACTION(explorer, ConfirmCancel, "")

// Menus ("ContextMenu"): the pane's context menu, the sidebar's and the recycle bin page's.
GUI_ACTION(explorer, MenuUp, "")
GUI_ACTION(explorer, MenuDown, "")
GUI_ACTION(explorer, MenuLeft, "")
GUI_ACTION(explorer, MenuRight, "")
GUI_ACTION(explorer, MenuHome, "")
GUI_ACTION(explorer, MenuEnd, "")
GUI_ACTION(explorer, MenuConfirm, "")
GUI_ACTION(explorer, MenuDismiss, "")

// The search panel ("SearchPanel").
GUI_ACTION(explorer, PanelUp, "")
GUI_ACTION(explorer, PanelDown, "")
GUI_ACTION(explorer, PanelLeft, "")
GUI_ACTION(explorer, PanelRight, "")
GUI_ACTION(explorer, PanelHome, "")
GUI_ACTION(explorer, PanelEnd, "")
GUI_ACTION(explorer, PanelNext, "")
GUI_ACTION(explorer, PanelPrev, "")
GUI_ACTION(explorer, PanelActivate, "")
GUI_ACTION(explorer, PanelClear, "")
GUI_ACTION(explorer, PanelClose, "")

// The filter box ("FilterBar").
GUI_ACTION(explorer, PanelEnter, "")
GUI_ACTION(explorer, BoxNext, "")

// The address bar ("PathBar") and its suggestion popups ("PathPopup"): PathUp, PathDown and
// PathAccept in both, PathClose in the popups, PathRecent in the address bar.
GUI_ACTION(explorer, PathUp, "")
GUI_ACTION(explorer, PathDown, "")
GUI_ACTION(explorer, PathAccept, "")
GUI_ACTION(explorer, PathClose, "")
GUI_ACTION(explorer, PathRecent, "")

// The pane's error toasts ("Toast").
GUI_ACTION(explorer, ToastNext, "Tab or Right in the error toast: its next button.")
GUI_ACTION(explorer, ToastPrev, "Shift+Tab or Left in the error toast: its previous button.")
GUI_ACTION(explorer, ToastLeave, "Escape in the error toast: back to the list; the toast stays.")

// The page shown in place of a folder that cannot be opened ("FailedPage").
GUI_ACTION(explorer, FailedNext, "Tab or Right on the page of a folder that can't be opened: its next button.")
GUI_ACTION(explorer, FailedPrev, "Shift+Tab or Left there: its previous button.")
GUI_ACTION(explorer, FailedPress,
    "Enter or Space there: presses the button the keyboard is on (the list's own Enter\nwould open its selection "
    "instead).")

} // namespace vumo::app
