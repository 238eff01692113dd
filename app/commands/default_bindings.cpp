#include "app/commands/default_bindings.h"

#include "app/actions/app_actions.h"
#include "app/actions/explorer_actions.h"
#include "app/actions/text_input_actions.h"
#include "gui/keys/app_keymap.h"

#include <initializer_list>
#include <utility>

namespace vumo::app {

namespace {

using Builder = std::unique_ptr<gui::Action> (*)();
template<class A> constexpr Builder act = &gui::build_action<A>;

struct Row {
    std::string_view keys;
    Builder build;
};

// Collects bindings in the order they are added, each in one key context.
class Table {
public:
    void in(std::string_view context, std::initializer_list<Row> rows)
    {
        for (auto const& row : rows)
            m_bindings.push_back(gui::bind_key(row.keys, row.build(), context));
    }
    void append(std::vector<gui::KeyBinding> more)
    {
        for (auto& binding : more)
            m_bindings.push_back(std::move(binding));
    }
    std::vector<gui::KeyBinding> take() { return std::move(m_bindings); }

private:
    std::vector<gui::KeyBinding> m_bindings;
};

} // namespace

std::vector<gui::KeyBinding> dialog_bindings()
{
    Table t;
    t.in("VumoDialog",
        {
            { "tab", act<dialog::DialogNext> },
            { "shift-tab", act<dialog::DialogPrev> },
        });
    // Enter on a dialog's buttons presses the focused button, not what an enclosing view binds.
    t.in("VumoDialogButtons", { { "enter", act<gui::NoAction> } });
    return t.take();
}

std::vector<gui::KeyBinding> text_input_bindings()
{
    Table t;
    // Neither "ctrl-y" nor "ctrl-shift-z": the field has no redo, and the pane's table switches
    // off its own redo keys inside fields instead.
    t.in("TextInput",
        {
            { "backspace", act<text_input::Backspace> },
            { "delete", act<text_input::Delete> },
            { "left", act<text_input::Left> },
            { "right", act<text_input::Right> },
            { "shift-left", act<text_input::SelectLeft> },
            { "shift-right", act<text_input::SelectRight> },
            { "ctrl-left", act<text_input::WordLeft> },
            { "ctrl-right", act<text_input::WordRight> },
            { "ctrl-shift-left", act<text_input::SelectWordLeft> },
            { "ctrl-shift-right", act<text_input::SelectWordRight> },
            { "ctrl-backspace", act<text_input::DeleteWordLeft> },
            { "ctrl-delete", act<text_input::DeleteWordRight> },
            { "shift-home", act<text_input::SelectHome> },
            { "shift-end", act<text_input::SelectEnd> },
            { "ctrl-a", act<text_input::SelectAll> },
            { "ctrl-v", act<text_input::Paste> },
            { "ctrl-shift-v", act<text_input::Paste> },
            { "ctrl-c", act<text_input::Copy> },
            { "ctrl-x", act<text_input::Cut> },
            { "ctrl-z", act<text_input::Undo> },
            { "home", act<text_input::Home> },
            { "end", act<text_input::End> },
            { "enter", act<text_input::Confirm> },
            { "escape", act<text_input::Cancel> },
            { "shift-f10", act<text_input::OpenMenu> },
            { "menu", act<text_input::OpenMenu> },
            { "shift-menu", act<text_input::OpenMenu> },
            { "up", act<text_input::MenuUp> },
            { "down", act<text_input::MenuDown> },
        });
    return t.take();
}

std::vector<gui::KeyBinding> explorer_bindings()
{
    Table t;
    t.append(dialog_bindings());
    // No two defaults share keystroke and context, here or in the window's table: which one was
    // added first never decides, only the depth of the context does. A field's "ctrl-z" beats
    // the pane's, the failed page's "enter" the list's.
    t.in("PathBar",
        {
            { "up", act<explorer::PathUp> },
            { "down", act<explorer::PathDown> },
            { "tab", act<explorer::PathAccept> },
            { "alt-down", act<explorer::PathRecent> },
            { "f4", act<explorer::PathRecent> },
        });
    t.in("PathPopup",
        {
            { "up", act<explorer::PathUp> },
            { "down", act<explorer::PathDown> },
            { "enter", act<explorer::PathAccept> },
            { "escape", act<explorer::PathClose> },
        });
    t.in("Toast",
        {
            { "tab", act<explorer::ToastNext> },
            { "right", act<explorer::ToastNext> },
            { "shift-tab", act<explorer::ToastPrev> },
            { "left", act<explorer::ToastPrev> },
            { "escape", act<explorer::ToastLeave> },
        });
    t.in("FailedPage",
        {
            { "tab", act<explorer::FailedNext> },
            { "right", act<explorer::FailedNext> },
            { "shift-tab", act<explorer::FailedPrev> },
            { "left", act<explorer::FailedPrev> },
            { "enter", act<explorer::FailedPress> },
            { "space", act<explorer::FailedPress> },
        });
    t.in("Properties",
        {
            { "escape", act<properties::CloseProperties> },
            { "ctrl-w", act<properties::CloseProperties> },
            { "tab", act<properties::NextControl> },
            { "shift-tab", act<properties::PrevControl> },
        });
    t.in("FileList",
        {
            { "up", act<explorer::SelectPrev> },
            { "down", act<explorer::SelectNext> },
            { "pageup", act<explorer::SelectPageUp> },
            { "pagedown", act<explorer::SelectPageDown> },
            { "home", act<explorer::SelectFirst> },
            { "end", act<explorer::SelectLast> },
            { "shift-up", act<explorer::ExtendPrev> },
            { "shift-down", act<explorer::ExtendNext> },
            { "shift-left", act<explorer::ExtendLeft> },
            { "shift-right", act<explorer::ExtendRight> },
            { "shift-pageup", act<explorer::ExtendPageUp> },
            { "shift-pagedown", act<explorer::ExtendPageDown> },
            { "shift-home", act<explorer::ExtendFirst> },
            { "shift-end", act<explorer::ExtendLast> },
            { "ctrl-a", act<explorer::SelectAll> },
            { "ctrl-space", act<explorer::ToggleCursor> },
            { "ctrl-alt-space", act<explorer::ToggleCursor> },
            { "space", act<explorer::SpacePreview> },
            { "shift-space", act<explorer::SpacePreview> },
            { "escape", act<explorer::Escape> },
            { "enter", act<explorer::OpenSelected> },
            { "ctrl-enter", act<explorer::OpenInNewTab> },
            { "alt-enter", act<explorer::ShowProperties> },
            { "shift-enter", act<explorer::OpenLocation> },
            { "backspace", act<explorer::GoUp> },
            { "left", act<explorer::MoveLeft> },
            { "right", act<explorer::MoveRight> },
            { "alt-c", act<explorer::CopyToPeer> },
            { "alt-m", act<explorer::MoveToPeer> },
            { "ctrl-=", act<explorer::LookZoomIn> },
            { "ctrl--", act<explorer::LookZoomOut> },
            { "ctrl-0", act<explorer::LookZoomReset> },
            { "ctrl-shift-enter", act<explorer::LookOpenWith> },
        });
    t.in("FilterBar",
        {
            { "down", act<explorer::SelectNext> },
        });
    t.in("Explorer",
        {
            { "alt-up", act<explorer::GoUp> },
            { "alt-left", act<explorer::GoBack> },
            { "alt-right", act<explorer::GoForward> },
            { "back", act<explorer::GoBack> },
            { "forward", act<explorer::GoForward> },
            { "f5", act<explorer::Refresh> },
            { "ctrl-r", act<explorer::Refresh> },
            { "ctrl-l", act<explorer::FocusPathBar> },
            { "alt-d", act<explorer::FocusPathBar> },
            { "ctrl-f", act<explorer::FocusFilter> },
            { "ctrl-shift-f", act<explorer::FocusSearch> },
            { "ctrl-k", act<explorer::FocusComputerSearch> },
            { "alt-s", act<explorer::ToggleSearchMode> },
            { "ctrl-h", act<explorer::ToggleHidden> },
            { "ctrl-shift-c", act<explorer::CopyAsPath> },
            { "ctrl-shift-a", act<explorer::AddToShelf> },
            { "ctrl-shift-6", act<explorer::ViewDetails> },
            { "ctrl-shift-1", act<explorer::ViewIconsExtraLarge> },
            { "ctrl-shift-2", act<explorer::ViewIcons> },
            { "ctrl-shift-3", act<explorer::ViewIconsMedium> },
            { "ctrl-shift-4", act<explorer::ViewIconsSmall> },
            { "ctrl-shift-9", act<explorer::ViewPhotos> },
        });
    t.in("FilterBar",
        {
            { "tab", act<explorer::BoxNext> },
            { "alt-down", act<explorer::PanelEnter> },
        });
    t.in("SearchPanel",
        {
            { "up", act<explorer::PanelUp> },
            { "down", act<explorer::PanelDown> },
            { "left", act<explorer::PanelLeft> },
            { "right", act<explorer::PanelRight> },
            { "home", act<explorer::PanelHome> },
            { "end", act<explorer::PanelEnd> },
            { "enter", act<explorer::PanelActivate> },
            { "space", act<explorer::PanelActivate> },
            { "escape", act<explorer::PanelClose> },
            { "tab", act<explorer::PanelNext> },
            { "shift-tab", act<explorer::PanelPrev> },
            { "delete", act<explorer::PanelClear> },
            { "backspace", act<explorer::PanelClear> },
        });
    t.in("Explorer",
        {
            { "ctrl-c", act<explorer::CopyFiles> },
            { "ctrl-x", act<explorer::CutFiles> },
            { "ctrl-v", act<explorer::PasteFiles> },
            { "delete", act<explorer::DeleteFiles> },
            { "ctrl-d", act<explorer::DeleteFiles> },
            { "shift-delete", act<explorer::DeletePermanently> },
            { "f2", act<explorer::RenameFile> },
            { "ctrl-shift-n", act<explorer::NewFolder> },
            { "ctrl-z", act<explorer::UndoFileOp> },
            { "ctrl-y", act<explorer::RedoFileOp> },
            { "ctrl-shift-z", act<explorer::RedoFileOp> },
        });
    t.in("TextInput",
        {
            { "ctrl-y", act<gui::NoAction> },
            { "ctrl-shift-z", act<gui::NoAction> },
        });
    t.in("RenameBox",
        {
            { "tab", act<explorer::RenameNext> },
            { "shift-tab", act<explorer::RenamePrev> },
        });
    t.in("ConfirmDialog",
        {
            { "enter", act<explorer::ConfirmOk> },
            { "escape", act<explorer::ConfirmCancel> },
            { "y", act<explorer::ConfirmOk> },
            { "n", act<explorer::ConfirmCancel> },
            { "left", act<dialog::DialogPrev> },
            { "right", act<dialog::DialogNext> },
        });
    t.in("ConflictDialog",
        {
            { "enter", act<explorer::ConflictGo> },
            { "escape", act<explorer::ConflictCancel> },
            { "up", act<explorer::ConflictUp> },
            { "down", act<explorer::ConflictDown> },
            { "home", act<explorer::ConflictFirst> },
            { "end", act<explorer::ConflictLast> },
            { "left", act<explorer::ConflictPrevChoice> },
            { "right", act<explorer::ConflictNextChoice> },
            { "1", act<explorer::ConflictKeepBoth> },
            { "2", act<explorer::ConflictReplace> },
            { "3", act<explorer::ConflictSkip> },
            { "ctrl-1", act<explorer::ConflictKeepBothAll> },
            { "ctrl-2", act<explorer::ConflictReplaceAll> },
            { "ctrl-3", act<explorer::ConflictSkipAll> },
        });
    t.in("FileList",
        {
            { "shift-f10", act<explorer::OpenContextMenu> },
            { "menu", act<explorer::OpenContextMenu> },
            { "shift-menu", act<explorer::OpenExtendedContextMenu> },
        });
    t.in("ContextMenu",
        {
            { "up", act<explorer::MenuUp> },
            { "down", act<explorer::MenuDown> },
            { "home", act<explorer::MenuHome> },
            { "end", act<explorer::MenuEnd> },
            { "left", act<explorer::MenuLeft> },
            { "right", act<explorer::MenuRight> },
            { "enter", act<explorer::MenuConfirm> },
            { "escape", act<explorer::MenuDismiss> },
        });
    return t.take();
}

std::vector<gui::KeyBinding> reorder_bindings(std::string_view context, ReorderLayout layout)
{
    Table t;
    t.in(context,
        {
            { "alt-shift-home", act<key_reorder::MoveFirst> },
            { "alt-shift-end", act<key_reorder::MoveLast> },
        });
    if (layout == ReorderLayout::Grid) {
        t.in(context,
            {
                { "alt-shift-up", act<key_reorder::MoveAbove> },
                { "alt-shift-down", act<key_reorder::MoveBelow> },
            });
    } else {
        t.in(context,
            {
                { "alt-shift-up", act<key_reorder::MoveEarlier> },
                { "alt-shift-down", act<key_reorder::MoveLater> },
            });
    }
    if (layout != ReorderLayout::Column) {
        t.in(context,
            {
                { "alt-shift-left", act<key_reorder::MoveEarlier> },
                { "alt-shift-right", act<key_reorder::MoveLater> },
            });
    }
    return t.take();
}

std::vector<gui::KeyBinding> workspace_bindings()
{
    Table t;
    t.in("Workspace", { { "ctrl-,", act<workspace::OpenSettings> } });
    t.in("SettingsPage",
        {
            { "escape", act<workspace::CloseSettings> },
            { "up", act<workspace::DropdownUp> },
            { "down", act<workspace::DropdownDown> },
            { "enter", act<workspace::DropdownAccept> },
            { "tab", act<workspace::NextControl> },
            { "shift-tab", act<workspace::PrevControl> },
            { "f6", act<workspace::OtherArea> },
            { "shift-f6", act<workspace::OtherArea> },
        });
    t.in("SettingsResetDialog", { { "escape", act<workspace::CancelReset> } });
    t.in("UninstallDialog", { { "escape", act<workspace::CancelUninstall> } });
    t.in("NetDialog", { { "escape", act<net_dialog::NetDialogCancel> } });
    t.in("ArchivePassword", { { "escape", act<archive_password::ArchivePasswordCancel> } });
    t.in("RecycleBin",
        {
            { "escape", act<recycle_bin::RecycleClose> },
            { "ctrl-a", act<recycle_bin::RecycleSelectAll> },
            { "delete", act<recycle_bin::RecyclePurge> },
            { "shift-delete", act<recycle_bin::RecyclePurge> },
            { "ctrl-x", act<recycle_bin::RecycleCut> },
            { "f5", act<recycle_bin::RecycleReload> },
            { "up", act<recycle_bin::RecycleUp> },
            { "down", act<recycle_bin::RecycleDown> },
            { "home", act<recycle_bin::RecycleFirst> },
            { "end", act<recycle_bin::RecycleLast> },
            { "pageup", act<recycle_bin::RecyclePageUp> },
            { "pagedown", act<recycle_bin::RecyclePageDown> },
            { "enter", act<recycle_bin::RecycleConfirm> },
            { "shift-f10", act<recycle_bin::RecycleMenu> },
            { "menu", act<recycle_bin::RecycleMenu> },
            { "shift-menu", act<recycle_bin::RecycleMenu> },
        });
    t.in("RecycleToast",
        {
            { "enter", act<recycle_bin::RecycleToastPress> },
            { "space", act<recycle_bin::RecycleToastPress> },
            { "escape", act<recycle_bin::RecycleToastLeave> },
        });
    t.in("HomePage",
        {
            { "left", act<home::HomeLeft> },
            { "right", act<home::HomeRight> },
            { "up", act<home::HomeUp> },
            { "down", act<home::HomeDown> },
            { "home", act<home::HomeFirst> },
            { "end", act<home::HomeLast> },
            { "enter", act<home::HomeOpen> },
            { "shift-f10", act<home::HomeMenu> },
            { "menu", act<home::HomeMenu> },
            { "shift-menu", act<home::HomeMenu> },
            { "f2", act<home::HomeRename> },
        });
    t.in("PageSearch", { { "down", act<page_filter::SearchBoxDown> } });
    t.in("Workspace",
        {
            { "ctrl-t", act<workspace::OpenPalette> },
            { "ctrl-n", act<workspace::NewWindow> },
            { "ctrl-shift-p", act<workspace::OpenCommandPalette> },
            { "ctrl-w", act<workspace::CloseTab> },
            { "ctrl-shift-t", act<workspace::ReopenClosedTab> },
            { "ctrl-f4", act<workspace::CloseTab> },
            { "ctrl-tab", act<workspace::NextTab> },
            { "ctrl-pagedown", act<workspace::NextTab> },
            { "ctrl-shift-tab", act<workspace::PrevTab> },
            { "ctrl-pageup", act<workspace::PrevTab> },
            { "ctrl-shift-s", act<workspace::ToggleSyncBrowsing> },
            { "ctrl-shift-d", act<workspace::CompareFolders> },
            { "ctrl-b", act<workspace::ToggleSidebar> },
            { "f6", act<sidebar_keys::FocusNextRegion> },
            { "shift-f6", act<sidebar_keys::FocusPrevRegion> },
        });
    t.in("Sidebar",
        {
            { "up", act<sidebar_keys::SidebarUp> },
            { "down", act<sidebar_keys::SidebarDown> },
            { "home", act<sidebar_keys::SidebarFirst> },
            { "end", act<sidebar_keys::SidebarLast> },
            { "right", act<sidebar_keys::SidebarIn> },
            { "left", act<sidebar_keys::SidebarOut> },
            { "enter", act<sidebar_keys::SidebarOpen> },
            { "space", act<sidebar_keys::SidebarOpen> },
            { "escape", act<sidebar_keys::SidebarLeave> },
            { "shift-f10", act<sidebar_keys::SidebarMenu> },
            { "menu", act<sidebar_keys::SidebarMenu> },
            { "shift-menu", act<sidebar_keys::SidebarMenu> },
            { "f2", act<sidebar_keys::SidebarRename> },
        });
    // A space typed into a field inside the sidebar (renaming a row) is text, not "open".
    t.in("Sidebar > TextInput", { { "space", act<gui::NoAction> } });

    for (std::string_view context : { "FileList", "Sidebar", "HomePage", "RecycleBin", "Toolbar", "PageSearch" }) {
        t.in(context,
            {
                { "tab", act<sidebar_keys::FocusNextStop> },
                { "shift-tab", act<sidebar_keys::FocusPrevStop> },
            });
    }
    // "tab" keeps its own meaning in the address bar and the filter box.
    t.in("PathBar", { { "shift-tab", act<sidebar_keys::FocusPrevStop> } });
    t.in("FilterBar", { { "shift-tab", act<sidebar_keys::FocusPrevStop> } });

    t.append(reorder_bindings("Sidebar", ReorderLayout::SideBySide));
    t.append(reorder_bindings("HomePage", ReorderLayout::Grid));
    t.append(reorder_bindings("MenuPrefRow", ReorderLayout::Column));
    t.in("MenuPrefRow", { { "delete", act<menuprefs::RemoveRow> } });

    // Pages stand in a tab in place of its panes, outside any "Explorer" context: the pane's
    // navigation and focus keys are bound again in each of them.
    for (std::string_view context : { "HomePage", "SettingsPage", "RecycleBin", "WhatsNewPage" }) {
        t.in(context,
            {
                { "alt-left", act<explorer::GoBack> },
                { "alt-right", act<explorer::GoForward> },
                { "alt-up", act<explorer::GoUp> },
                { "ctrl-l", act<explorer::FocusPathBar> },
                { "alt-d", act<explorer::FocusPathBar> },
                { "ctrl-f", act<explorer::FocusFilter> },
                { "ctrl-shift-f", act<explorer::FocusSearch> },
                { "ctrl-k", act<explorer::FocusComputerSearch> },
            });
    }
    return t.take();
}

std::vector<gui::KeyBinding> location_palette_bindings()
{
    Table t;
    t.in("LocationPalette",
        {
            { "up", act<palette::PaletteUp> },
            { "down", act<palette::PaletteDown> },
            { "shift-enter", act<palette::PaletteSplit> },
        });
    return t.take();
}

void text_input_key_bindings(gui::App& app) { gui::bind_keys(app, text_input_bindings()); }
void explorer_key_bindings(gui::App& app) { gui::bind_keys(app, explorer_bindings()); }
void workspace_key_bindings(gui::App& app) { gui::bind_keys(app, workspace_bindings()); }

} // namespace vumo::app
