// The default keymap, typed into a window: the tables hold every binding in the order it is added,
// each keystroke dispatched with the focus inside the views that declare its key context reaches
// the action it is bound to, and a deeper context takes a key from the contexts around it.

#include "app/commands/default_bindings.h"
#include "app/tests/keymap_fixture.h"
#include "gui/element/div.h"
#include "gui/test/test_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace vumo;
using namespace vumo::app;

namespace {

// One run of bindings in one key context: keystroke text and the action's name ("gui::NoAction"
// for a key switched off so that it reaches the focused element as input).
struct Run {
    std::string_view context;
    std::vector<std::pair<std::string_view, std::string_view>> keys;
};

// The single-line text field's own keys.
std::vector<Run> const text_input_table {
    { "TextInput",
        { { "backspace", "text_input::Backspace" }, { "delete", "text_input::Delete" }, { "left", "text_input::Left" },
            { "right", "text_input::Right" }, { "shift-left", "text_input::SelectLeft" },
            { "shift-right", "text_input::SelectRight" }, { "ctrl-left", "text_input::WordLeft" },
            { "ctrl-right", "text_input::WordRight" }, { "ctrl-shift-left", "text_input::SelectWordLeft" },
            { "ctrl-shift-right", "text_input::SelectWordRight" }, { "ctrl-backspace", "text_input::DeleteWordLeft" },
            { "ctrl-delete", "text_input::DeleteWordRight" }, { "shift-home", "text_input::SelectHome" },
            { "shift-end", "text_input::SelectEnd" }, { "ctrl-a", "text_input::SelectAll" },
            { "ctrl-v", "text_input::Paste" }, { "ctrl-shift-v", "text_input::Paste" },
            { "ctrl-c", "text_input::Copy" }, { "ctrl-x", "text_input::Cut" }, { "ctrl-z", "text_input::Undo" },
            { "home", "text_input::Home" }, { "end", "text_input::End" }, { "enter", "text_input::Confirm" },
            { "escape", "text_input::Cancel" }, { "shift-f10", "text_input::OpenMenu" },
            { "menu", "text_input::OpenMenu" }, { "shift-menu", "text_input::OpenMenu" },
            { "up", "text_input::MenuUp" }, { "down", "text_input::MenuDown" } } },
};

// The pane and what is drawn in it or over it, after the dialog component's keys.
std::vector<Run> const pane_table {
    { "VumoDialog", { { "tab", "dialog::DialogNext" }, { "shift-tab", "dialog::DialogPrev" } } },
    { "VumoDialogButtons", { { "enter", "gui::NoAction" } } },
    { "PathBar",
        { { "up", "explorer::PathUp" }, { "down", "explorer::PathDown" }, { "tab", "explorer::PathAccept" },
            { "alt-down", "explorer::PathRecent" }, { "f4", "explorer::PathRecent" } } },
    { "PathPopup",
        { { "up", "explorer::PathUp" }, { "down", "explorer::PathDown" }, { "enter", "explorer::PathAccept" },
            { "escape", "explorer::PathClose" } } },
    { "Toast",
        { { "tab", "explorer::ToastNext" }, { "right", "explorer::ToastNext" }, { "shift-tab", "explorer::ToastPrev" },
            { "left", "explorer::ToastPrev" }, { "escape", "explorer::ToastLeave" } } },
    { "FailedPage",
        { { "tab", "explorer::FailedNext" }, { "right", "explorer::FailedNext" },
            { "shift-tab", "explorer::FailedPrev" }, { "left", "explorer::FailedPrev" },
            { "enter", "explorer::FailedPress" }, { "space", "explorer::FailedPress" } } },
    { "Properties",
        { { "escape", "properties::CloseProperties" }, { "ctrl-w", "properties::CloseProperties" },
            { "tab", "properties::NextControl" }, { "shift-tab", "properties::PrevControl" } } },
    { "FileList",
        { { "up", "explorer::SelectPrev" }, { "down", "explorer::SelectNext" }, { "pageup", "explorer::SelectPageUp" },
            { "pagedown", "explorer::SelectPageDown" }, { "home", "explorer::SelectFirst" },
            { "end", "explorer::SelectLast" }, { "shift-up", "explorer::ExtendPrev" },
            { "shift-down", "explorer::ExtendNext" }, { "shift-left", "explorer::ExtendLeft" },
            { "shift-right", "explorer::ExtendRight" }, { "shift-pageup", "explorer::ExtendPageUp" },
            { "shift-pagedown", "explorer::ExtendPageDown" }, { "shift-home", "explorer::ExtendFirst" },
            { "shift-end", "explorer::ExtendLast" }, { "ctrl-a", "explorer::SelectAll" },
            { "ctrl-space", "explorer::ToggleCursor" }, { "ctrl-alt-space", "explorer::ToggleCursor" },
            { "space", "explorer::SpacePreview" }, { "shift-space", "explorer::SpacePreview" },
            { "escape", "explorer::Escape" }, { "enter", "explorer::OpenSelected" },
            { "ctrl-enter", "explorer::OpenInNewTab" }, { "alt-enter", "explorer::ShowProperties" },
            { "shift-enter", "explorer::OpenLocation" }, { "backspace", "explorer::GoUp" },
            { "left", "explorer::MoveLeft" }, { "right", "explorer::MoveRight" }, { "alt-c", "explorer::CopyToPeer" },
            { "alt-m", "explorer::MoveToPeer" }, { "ctrl-=", "explorer::LookZoomIn" },
            { "ctrl--", "explorer::LookZoomOut" }, { "ctrl-0", "explorer::LookZoomReset" },
            { "ctrl-shift-enter", "explorer::LookOpenWith" } } },
    { "FilterBar", { { "down", "explorer::SelectNext" } } },
    { "Explorer",
        { { "alt-up", "explorer::GoUp" }, { "alt-left", "explorer::GoBack" }, { "alt-right", "explorer::GoForward" },
            { "back", "explorer::GoBack" }, { "forward", "explorer::GoForward" }, { "f5", "explorer::Refresh" },
            { "ctrl-r", "explorer::Refresh" }, { "ctrl-l", "explorer::FocusPathBar" },
            { "alt-d", "explorer::FocusPathBar" }, { "ctrl-f", "explorer::FocusFilter" },
            { "ctrl-shift-f", "explorer::FocusSearch" }, { "ctrl-k", "explorer::FocusComputerSearch" },
            { "alt-s", "explorer::ToggleSearchMode" }, { "ctrl-h", "explorer::ToggleHidden" },
            { "ctrl-shift-c", "explorer::CopyAsPath" }, { "ctrl-shift-a", "explorer::AddToShelf" },
            { "ctrl-shift-6", "explorer::ViewDetails" }, { "ctrl-shift-1", "explorer::ViewIconsExtraLarge" },
            { "ctrl-shift-2", "explorer::ViewIcons" }, { "ctrl-shift-3", "explorer::ViewIconsMedium" },
            { "ctrl-shift-4", "explorer::ViewIconsSmall" }, { "ctrl-shift-9", "explorer::ViewPhotos" } } },
    { "FilterBar", { { "tab", "explorer::BoxNext" }, { "alt-down", "explorer::PanelEnter" } } },
    { "SearchPanel",
        { { "up", "explorer::PanelUp" }, { "down", "explorer::PanelDown" }, { "left", "explorer::PanelLeft" },
            { "right", "explorer::PanelRight" }, { "home", "explorer::PanelHome" }, { "end", "explorer::PanelEnd" },
            { "enter", "explorer::PanelActivate" }, { "space", "explorer::PanelActivate" },
            { "escape", "explorer::PanelClose" }, { "tab", "explorer::PanelNext" },
            { "shift-tab", "explorer::PanelPrev" }, { "delete", "explorer::PanelClear" },
            { "backspace", "explorer::PanelClear" } } },
    { "Explorer",
        { { "ctrl-c", "explorer::CopyFiles" }, { "ctrl-x", "explorer::CutFiles" }, { "ctrl-v", "explorer::PasteFiles" },
            { "delete", "explorer::DeleteFiles" }, { "ctrl-d", "explorer::DeleteFiles" },
            { "shift-delete", "explorer::DeletePermanently" }, { "f2", "explorer::RenameFile" },
            { "ctrl-shift-n", "explorer::NewFolder" }, { "ctrl-z", "explorer::UndoFileOp" },
            { "ctrl-y", "explorer::RedoFileOp" }, { "ctrl-shift-z", "explorer::RedoFileOp" } } },
    { "TextInput", { { "ctrl-y", "gui::NoAction" }, { "ctrl-shift-z", "gui::NoAction" } } },
    { "RenameBox", { { "tab", "explorer::RenameNext" }, { "shift-tab", "explorer::RenamePrev" } } },
    { "ConfirmDialog",
        { { "enter", "explorer::ConfirmOk" }, { "escape", "explorer::ConfirmCancel" }, { "y", "explorer::ConfirmOk" },
            { "n", "explorer::ConfirmCancel" }, { "left", "dialog::DialogPrev" }, { "right", "dialog::DialogNext" } } },
    { "ConflictDialog",
        { { "enter", "explorer::ConflictGo" }, { "escape", "explorer::ConflictCancel" },
            { "up", "explorer::ConflictUp" }, { "down", "explorer::ConflictDown" },
            { "home", "explorer::ConflictFirst" }, { "end", "explorer::ConflictLast" },
            { "left", "explorer::ConflictPrevChoice" }, { "right", "explorer::ConflictNextChoice" },
            { "1", "explorer::ConflictKeepBoth" }, { "2", "explorer::ConflictReplace" },
            { "3", "explorer::ConflictSkip" }, { "ctrl-1", "explorer::ConflictKeepBothAll" },
            { "ctrl-2", "explorer::ConflictReplaceAll" }, { "ctrl-3", "explorer::ConflictSkipAll" } } },
    { "FileList",
        { { "shift-f10", "explorer::OpenContextMenu" }, { "menu", "explorer::OpenContextMenu" },
            { "shift-menu", "explorer::OpenExtendedContextMenu" } } },
    { "ContextMenu",
        { { "up", "explorer::MenuUp" }, { "down", "explorer::MenuDown" }, { "home", "explorer::MenuHome" },
            { "end", "explorer::MenuEnd" }, { "left", "explorer::MenuLeft" }, { "right", "explorer::MenuRight" },
            { "enter", "explorer::MenuConfirm" }, { "escape", "explorer::MenuDismiss" } } },
};

// The window, its pages, small dialogs, the sidebar, focus stops, moving items, and the pane's
// keys again on each page.
std::vector<Run> const window_table {
    { "Workspace", { { "ctrl-,", "workspace::OpenSettings" } } },
    { "SettingsPage",
        { { "escape", "workspace::CloseSettings" }, { "up", "workspace::DropdownUp" },
            { "down", "workspace::DropdownDown" }, { "enter", "workspace::DropdownAccept" },
            { "tab", "workspace::NextControl" }, { "shift-tab", "workspace::PrevControl" },
            { "f6", "workspace::OtherArea" }, { "shift-f6", "workspace::OtherArea" } } },
    { "SettingsResetDialog", { { "escape", "workspace::CancelReset" } } },
    { "UninstallDialog", { { "escape", "workspace::CancelUninstall" } } },
    { "NetDialog", { { "escape", "net_dialog::NetDialogCancel" } } },
    { "ArchivePassword", { { "escape", "archive_password::ArchivePasswordCancel" } } },
    { "RecycleBin",
        { { "escape", "recycle_bin::RecycleClose" }, { "ctrl-a", "recycle_bin::RecycleSelectAll" },
            { "delete", "recycle_bin::RecyclePurge" }, { "shift-delete", "recycle_bin::RecyclePurge" },
            { "ctrl-x", "recycle_bin::RecycleCut" }, { "f5", "recycle_bin::RecycleReload" },
            { "up", "recycle_bin::RecycleUp" }, { "down", "recycle_bin::RecycleDown" },
            { "home", "recycle_bin::RecycleFirst" }, { "end", "recycle_bin::RecycleLast" },
            { "pageup", "recycle_bin::RecyclePageUp" }, { "pagedown", "recycle_bin::RecyclePageDown" },
            { "enter", "recycle_bin::RecycleConfirm" }, { "shift-f10", "recycle_bin::RecycleMenu" },
            { "menu", "recycle_bin::RecycleMenu" }, { "shift-menu", "recycle_bin::RecycleMenu" } } },
    { "RecycleToast",
        { { "enter", "recycle_bin::RecycleToastPress" }, { "space", "recycle_bin::RecycleToastPress" },
            { "escape", "recycle_bin::RecycleToastLeave" } } },
    { "HomePage",
        { { "left", "home::HomeLeft" }, { "right", "home::HomeRight" }, { "up", "home::HomeUp" },
            { "down", "home::HomeDown" }, { "home", "home::HomeFirst" }, { "end", "home::HomeLast" },
            { "enter", "home::HomeOpen" }, { "shift-f10", "home::HomeMenu" }, { "menu", "home::HomeMenu" },
            { "shift-menu", "home::HomeMenu" }, { "f2", "home::HomeRename" } } },
    { "PageSearch", { { "down", "page_filter::SearchBoxDown" } } },
    { "Workspace",
        { { "ctrl-t", "workspace::OpenPalette" }, { "ctrl-n", "workspace::NewWindow" },
            { "ctrl-shift-p", "workspace::OpenCommandPalette" }, { "ctrl-w", "workspace::CloseTab" },
            { "ctrl-shift-t", "workspace::ReopenClosedTab" }, { "ctrl-f4", "workspace::CloseTab" },
            { "ctrl-tab", "workspace::NextTab" }, { "ctrl-pagedown", "workspace::NextTab" },
            { "ctrl-shift-tab", "workspace::PrevTab" }, { "ctrl-pageup", "workspace::PrevTab" },
            { "ctrl-shift-s", "workspace::ToggleSyncBrowsing" }, { "ctrl-shift-d", "workspace::CompareFolders" },
            { "ctrl-b", "workspace::ToggleSidebar" }, { "f6", "sidebar_keys::FocusNextRegion" },
            { "shift-f6", "sidebar_keys::FocusPrevRegion" } } },
    { "Sidebar",
        { { "up", "sidebar_keys::SidebarUp" }, { "down", "sidebar_keys::SidebarDown" },
            { "home", "sidebar_keys::SidebarFirst" }, { "end", "sidebar_keys::SidebarLast" },
            { "right", "sidebar_keys::SidebarIn" }, { "left", "sidebar_keys::SidebarOut" },
            { "enter", "sidebar_keys::SidebarOpen" }, { "space", "sidebar_keys::SidebarOpen" },
            { "escape", "sidebar_keys::SidebarLeave" }, { "shift-f10", "sidebar_keys::SidebarMenu" },
            { "menu", "sidebar_keys::SidebarMenu" }, { "shift-menu", "sidebar_keys::SidebarMenu" },
            { "f2", "sidebar_keys::SidebarRename" } } },
    { "Sidebar > TextInput", { { "space", "gui::NoAction" } } },
    { "FileList", { { "tab", "sidebar_keys::FocusNextStop" }, { "shift-tab", "sidebar_keys::FocusPrevStop" } } },
    { "Sidebar", { { "tab", "sidebar_keys::FocusNextStop" }, { "shift-tab", "sidebar_keys::FocusPrevStop" } } },
    { "HomePage", { { "tab", "sidebar_keys::FocusNextStop" }, { "shift-tab", "sidebar_keys::FocusPrevStop" } } },
    { "RecycleBin", { { "tab", "sidebar_keys::FocusNextStop" }, { "shift-tab", "sidebar_keys::FocusPrevStop" } } },
    { "Toolbar", { { "tab", "sidebar_keys::FocusNextStop" }, { "shift-tab", "sidebar_keys::FocusPrevStop" } } },
    { "PageSearch", { { "tab", "sidebar_keys::FocusNextStop" }, { "shift-tab", "sidebar_keys::FocusPrevStop" } } },
    { "PathBar", { { "shift-tab", "sidebar_keys::FocusPrevStop" } } },
    { "FilterBar", { { "shift-tab", "sidebar_keys::FocusPrevStop" } } },
    { "Sidebar",
        { { "alt-shift-home", "key_reorder::MoveFirst" }, { "alt-shift-end", "key_reorder::MoveLast" },
            { "alt-shift-up", "key_reorder::MoveEarlier" }, { "alt-shift-down", "key_reorder::MoveLater" },
            { "alt-shift-left", "key_reorder::MoveEarlier" }, { "alt-shift-right", "key_reorder::MoveLater" } } },
    { "HomePage",
        { { "alt-shift-home", "key_reorder::MoveFirst" }, { "alt-shift-end", "key_reorder::MoveLast" },
            { "alt-shift-up", "key_reorder::MoveAbove" }, { "alt-shift-down", "key_reorder::MoveBelow" },
            { "alt-shift-left", "key_reorder::MoveEarlier" }, { "alt-shift-right", "key_reorder::MoveLater" } } },
    { "MenuPrefRow",
        { { "alt-shift-home", "key_reorder::MoveFirst" }, { "alt-shift-end", "key_reorder::MoveLast" },
            { "alt-shift-up", "key_reorder::MoveEarlier" }, { "alt-shift-down", "key_reorder::MoveLater" },
            { "delete", "menuprefs::RemoveRow" } } },
    { "HomePage",
        { { "alt-left", "explorer::GoBack" }, { "alt-right", "explorer::GoForward" }, { "alt-up", "explorer::GoUp" },
            { "ctrl-l", "explorer::FocusPathBar" }, { "alt-d", "explorer::FocusPathBar" },
            { "ctrl-f", "explorer::FocusFilter" }, { "ctrl-shift-f", "explorer::FocusSearch" },
            { "ctrl-k", "explorer::FocusComputerSearch" } } },
    { "SettingsPage",
        { { "alt-left", "explorer::GoBack" }, { "alt-right", "explorer::GoForward" }, { "alt-up", "explorer::GoUp" },
            { "ctrl-l", "explorer::FocusPathBar" }, { "alt-d", "explorer::FocusPathBar" },
            { "ctrl-f", "explorer::FocusFilter" }, { "ctrl-shift-f", "explorer::FocusSearch" },
            { "ctrl-k", "explorer::FocusComputerSearch" } } },
    { "RecycleBin",
        { { "alt-left", "explorer::GoBack" }, { "alt-right", "explorer::GoForward" }, { "alt-up", "explorer::GoUp" },
            { "ctrl-l", "explorer::FocusPathBar" }, { "alt-d", "explorer::FocusPathBar" },
            { "ctrl-f", "explorer::FocusFilter" }, { "ctrl-shift-f", "explorer::FocusSearch" },
            { "ctrl-k", "explorer::FocusComputerSearch" } } },
    { "WhatsNewPage",
        { { "alt-left", "explorer::GoBack" }, { "alt-right", "explorer::GoForward" }, { "alt-up", "explorer::GoUp" },
            { "ctrl-l", "explorer::FocusPathBar" }, { "alt-d", "explorer::FocusPathBar" },
            { "ctrl-f", "explorer::FocusFilter" }, { "ctrl-shift-f", "explorer::FocusSearch" },
            { "ctrl-k", "explorer::FocusComputerSearch" } } },
};

// The location palette's, added after every other table.
std::vector<Run> const palette_table {
    { "LocationPalette",
        { { "up", "palette::PaletteUp" }, { "down", "palette::PaletteDown" },
            { "shift-enter", "palette::PaletteSplit" } } },
};

// Where the views that declare each context sit, from the window's root in: the pane's views lie
// inside "Explorer" inside "Workspace", a page stands in a tab without "Explorer", the dialog
// component declares "VumoDialog" around its owner's context and "VumoDialogButtons" inside it,
// and the Properties window is a window of its own.
std::map<std::string_view, std::vector<std::string>> const context_paths {
    { "TextInput", { "Workspace", "Explorer", "FilterBar", "TextInput" } },
    { "VumoDialog", { "Workspace", "Explorer", "VumoDialog" } },
    { "VumoDialogButtons", { "Workspace", "Explorer", "VumoDialog", "ConfirmDialog", "VumoDialogButtons" } },
    { "PathBar", { "Workspace", "Explorer", "PathBar" } },
    { "PathPopup", { "Workspace", "Explorer", "PathPopup" } },
    { "Toast", { "Workspace", "Explorer", "Toast" } },
    { "FailedPage", { "Workspace", "Explorer", "FailedPage" } },
    { "Properties", { "Properties" } },
    { "FileList", { "Workspace", "Explorer", "FileList" } },
    { "FilterBar", { "Workspace", "Explorer", "FilterBar" } },
    { "Explorer", { "Workspace", "Explorer" } },
    { "SearchPanel", { "Workspace", "Explorer", "SearchPanel" } },
    { "RenameBox", { "Workspace", "Explorer", "FileList", "RenameBox" } },
    { "ConfirmDialog", { "Workspace", "Explorer", "VumoDialog", "ConfirmDialog" } },
    { "ConflictDialog", { "Workspace", "Explorer", "VumoDialog", "ConflictDialog" } },
    { "ContextMenu", { "Workspace", "Explorer", "ContextMenu" } },
    { "Toolbar", { "Workspace", "Explorer", "Toolbar" } },
    { "Workspace", { "Workspace" } },
    { "SettingsPage", { "Workspace", "SettingsPage" } },
    { "SettingsResetDialog", { "Workspace", "SettingsPage", "SettingsResetDialog" } },
    { "UninstallDialog", { "Workspace", "SettingsPage", "UninstallDialog" } },
    { "NetDialog", { "Workspace", "NetDialog" } },
    { "ArchivePassword", { "Workspace", "ArchivePassword" } },
    { "RecycleBin", { "Workspace", "RecycleBin" } },
    { "RecycleToast", { "Workspace", "RecycleBin", "RecycleToast" } },
    { "HomePage", { "Workspace", "HomePage" } },
    { "PageSearch", { "Workspace", "SettingsPage", "PageSearch" } },
    { "Sidebar", { "Workspace", "Sidebar" } },
    { "Sidebar > TextInput", { "Workspace", "Sidebar", "TextInput" } },
    { "MenuPrefRow", { "Workspace", "SettingsPage", "MenuPrefRow" } },
    { "WhatsNewPage", { "Workspace", "WhatsNewPage" } },
    { "LocationPalette", { "Workspace", "LocationPalette" } },
};

// "keys action predicate", as KeymapFixture::keymap_texts writes a binding.
std::vector<std::string> texts_of(std::initializer_list<std::vector<Run> const*> tables)
{
    std::vector<std::string> texts;
    for (auto const* table : tables) {
        for (auto const& run : *table) {
            for (auto const& [keys, action] : run.keys)
                texts.push_back(std::string(keys) + " " + std::string(action) + " " + std::string(run.context));
        }
    }
    return texts;
}

// A window whose focus sits at the end of a chain of nested views, each declaring one key
// context, and whose root hears every action the keymap binds and every key left to the focus.
class ContextWindow {
public:
    explicit ContextWindow(gui::test::TestApp& app)
        : m_window(app, [this](gui::Window&, gui::App& app) { return build(app); })
    {
    }

    // What the keystrokes give with the focus inside `path`: the names of the actions that were
    // dispatched, or "input" for a key that went on to the focused element.
    std::string type(std::string_view keys, std::vector<std::string> const& path)
    {
        m_path = path;
        m_window.window().refresh();
        m_window.window().focus(m_focus);
        m_window.settle();
        m_heard.clear();
        auto const typed = m_window.simulate_keystrokes(keys);
        EXPECT_TRUE(typed) << keys;
        std::string heard;
        for (auto const& what : m_heard)
            heard += (heard.empty() ? "" : ", ") + what;
        return heard;
    }

private:
    gui::AnyElement build(gui::App& app)
    {
        auto focused = gui::div().id("focused").size_full().track_focus(m_focus);
        auto inner = gui::into_any_element(std::move(focused));
        for (size_t level = m_path.size(); level-- > 0;) {
            inner = gui::into_any_element(gui::div()
                                              .id(gui::ElementId(SharedString("level"), level))
                                              .key_context(gui::KeyContext(m_path[level]))
                                              .size_full()
                                              .child(std::move(inner)));
        }
        auto root = gui::div().id("root").size_full().on_key_down(
            [this](gui::KeyDownEvent const&, gui::DispatchControl&, gui::Window&, gui::App&) {
                m_heard.push_back("input");
            });
        std::set<std::string_view> listened;
        for (auto const& binding : gui::keymap(app).bindings()) {
            if (!listened.insert(binding.action->name()).second)
                continue;
            root.interactivity().action_listeners.push_back({ binding.action->type(), gui::DispatchPhase::Bubble,
                [this](gui::Action const& action, gui::DispatchControl&, gui::Window&, gui::App&) {
                    m_heard.emplace_back(action.name());
                } });
        }
        return gui::into_any_element(std::move(root).child(std::move(inner)));
    }

    gui::FocusHandle m_focus;
    std::vector<std::string> m_path;
    std::vector<std::string> m_heard;
    gui::test::TestWindow m_window;
};

using DefaultKeymap = app::test::KeymapFixture;

} // namespace

TEST_F(DefaultKeymap, TheKeymapHoldsTheTablesInTheirOrder)
{
    auto const applied = applied_shortcuts(app);
    ASSERT_TRUE(applied);
    EXPECT_TRUE(applied->read(app).shortcuts.empty());
    // The order counts against the user's keys, which are added last.
    auto const actual = keymap_texts();
    auto const expected = texts_of({ &text_input_table, &pane_table, &window_table, &palette_table });
    EXPECT_EQ(actual.size(), expected.size());
    auto const [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (a != actual.end() || e != expected.end()) {
        ADD_FAILURE() << "binding " << (a - actual.begin()) << " is \"" << (a != actual.end() ? *a : "")
                      << "\", expected \"" << (e != expected.end() ? *e : "") << "\"";
    }
    EXPECT_EQ(explorer_bindings().size(), 3u + 141u);
    EXPECT_EQ(workspace_bindings().size(), 136u);
}

TEST_F(DefaultKeymap, EachKeystrokeReachesItsActionInItsContext)
{
    ContextWindow window(app);
    for (auto const* table : { &text_input_table, &pane_table, &window_table, &palette_table }) {
        for (auto const& run : *table) {
            auto const path = context_paths.find(run.context);
            ASSERT_NE(path, context_paths.end()) << run.context;
            for (auto const& [keys, action] : run.keys) {
                SCOPED_TRACE(std::string(keys) + " in " + std::string(run.context));
                EXPECT_EQ(window.type(keys, path->second), action == "gui::NoAction" ? "input" : action);
            }
        }
    }
}

// Of the bindings of one key, the one of the deepest context around the focus wins; a key no
// context binds, or one a deeper context switches off, reaches the focused element.
TEST_F(DefaultKeymap, DeeperContextsTakeKeysFromTheContextsAroundThem)
{
    ContextWindow window(app);
    app::test::MatchCase const cases[] = {
        // The list and the filter box both move down into the list; a field inside the box keeps
        // "down" for its own menu.
        { "down", { "Workspace", "Explorer", "FileList" }, "explorer::SelectNext" },
        { "down", { "Workspace", "Explorer", "FilterBar" }, "explorer::SelectNext" },
        { "down", { "Workspace", "Explorer", "FilterBar", "TextInput" }, "text_input::MenuDown" },
        // A field's undo beats the pane's; the pane's redo keys are left to the field as input.
        { "ctrl-z", { "Workspace", "Explorer", "PathBar", "TextInput" }, "text_input::Undo" },
        { "ctrl-z", { "Workspace", "Explorer", "FileList" }, "explorer::UndoFileOp" },
        { "ctrl-y", { "Workspace", "Explorer", "FilterBar", "TextInput" }, "input" },
        { "ctrl-shift-z", { "Workspace", "Explorer", "FileList", "RenameBox", "TextInput" }, "input" },
        { "ctrl-y", { "Workspace", "Explorer", "FileList" }, "explorer::RedoFileOp" },
        // Deeper views take keys the list or the pane also bind.
        { "enter", { "Workspace", "Explorer", "FailedPage" }, "explorer::FailedPress" },
        { "space", { "Workspace", "Explorer", "FailedPage" }, "explorer::FailedPress" },
        { "delete", { "Workspace", "Explorer", "SearchPanel" }, "explorer::PanelClear" },
        { "backspace", { "Workspace", "Explorer", "SearchPanel" }, "explorer::PanelClear" },
        { "delete", { "Workspace", "Explorer", "FileList" }, "explorer::DeleteFiles" },
        // Tab: the field binds none, so the address bar's and the filter box's own apply while
        // typing; the list walks the focus stops.
        { "tab", { "Workspace", "Explorer", "PathBar", "TextInput" }, "explorer::PathAccept" },
        { "shift-tab", { "Workspace", "Explorer", "PathBar" }, "sidebar_keys::FocusPrevStop" },
        { "tab", { "Workspace", "Explorer", "FilterBar", "TextInput" }, "explorer::BoxNext" },
        { "shift-tab", { "Workspace", "Explorer", "FileList" }, "sidebar_keys::FocusPrevStop" },
        { "tab", { "Workspace", "Explorer", "FileList", "RenameBox", "TextInput" }, "explorer::RenameNext" },
        // Digits: only the bound ones, and single conflicts only in the conflict dialog.
        { "ctrl-shift-5", { "Workspace", "Explorer", "FileList" }, "input" },
        { "ctrl-shift-7", { "Workspace", "Explorer", "FileList" }, "input" },
        { "1", { "Workspace", "Explorer", "FileList" }, "input" },
        { "ctrl-2", { "Workspace", "Explorer", "FileList" }, "input" },
        // The dialog's buttons press themselves on Enter; Tab stays in the dialog.
        { "enter", { "Workspace", "Explorer", "VumoDialog", "ConfirmDialog" }, "explorer::ConfirmOk" },
        { "enter", { "Workspace", "Explorer", "VumoDialog", "ConfirmDialog", "VumoDialogButtons" }, "input" },
        { "tab", { "Workspace", "Explorer", "VumoDialog", "ConflictDialog" }, "dialog::DialogNext" },
        // The window and its pages.
        { "f6", { "Workspace", "SettingsPage", "PageSearch" }, "workspace::OtherArea" },
        { "f6", { "Workspace", "Explorer", "FileList" }, "sidebar_keys::FocusNextRegion" },
        { "shift-f6", { "Workspace", "HomePage" }, "sidebar_keys::FocusPrevRegion" },
        { "tab", { "Workspace", "SettingsPage" }, "workspace::NextControl" },
        { "escape", { "Workspace", "SettingsPage", "UninstallDialog" }, "workspace::CancelUninstall" },
        { "ctrl-w", { "Workspace", "Explorer", "FileList", "RenameBox", "TextInput" }, "workspace::CloseTab" },
        { "ctrl-f4", { "Workspace", "Sidebar" }, "workspace::CloseTab" },
        { "ctrl-w", { "Properties" }, "properties::CloseProperties" },
        { "ctrl-f4", { "Properties" }, "input" },
        { "space", { "Workspace", "Sidebar", "TextInput" }, "input" },
        { "space", { "Workspace", "Explorer", "FilterBar", "TextInput" }, "input" },
        { "alt-left", { "Workspace", "RecycleBin", "RecycleToast" }, "explorer::GoBack" },
        { "f5", { "Workspace", "RecycleBin" }, "recycle_bin::RecycleReload" },
        // Moving items: a grid, items side by side, a column.
        { "alt-shift-up", { "Workspace", "HomePage" }, "key_reorder::MoveAbove" },
        { "shift-alt-up", { "Workspace", "Sidebar" }, "key_reorder::MoveEarlier" },
        { "alt-shift-left", { "Workspace", "SettingsPage", "MenuPrefRow" }, "input" },
        // The palette's field keeps its arrow keys for its own menu.
        { "up", { "Workspace", "LocationPalette", "TextInput" }, "text_input::MenuUp" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " in " + app::test::path_text(c.path));
        EXPECT_EQ(window.type(c.keys, { c.path.begin(), c.path.end() }), c.expect);
    }
}
