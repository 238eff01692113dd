#include "app/commands/command_table.h"

#include "app/actions/app_actions.h"
#include "app/actions/explorer_actions.h"

namespace vumo::app {

namespace {

using Texts = std::vector<std::string_view>;

template<class A>
CommandSpec command(std::string_view id, Texts contexts, Texts default_keys, Texts extra_keys,
    ChangesFiles changes_files = ChangesFiles::No, Global global = Global::No)
{
    return CommandSpec {
        .id = id,
        .label_key = "cmd." + std::string(id),
        .contexts = std::move(contexts),
        .default_keys = std::move(default_keys),
        .extra_keys = std::move(extra_keys),
        .build = &gui::build_action<A>,
        .changes_files = changes_files == ChangesFiles::Yes,
        .global = global == Global::Yes,
    };
}

std::vector<CommandSpec> make_table()
{
    // The pane's navigation keys work on the pages that stand in a tab in place of its panes too.
    Texts const pages { "Explorer", "HomePage", "SettingsPage", "RecycleBin", "WhatsNewPage" };
    // Where the keyboard stops as Tab walks the window.
    Texts const stops { "FileList", "Sidebar", "HomePage", "Toolbar", "PathBar", "FilterBar" };
    return {
        command<workspace::OpenCommandPalette>("command_palette", { "Workspace" }, { "ctrl-shift-p" }, {}),
        command<workspace::OpenPalette>("go_to_folder", { "Workspace" }, { "ctrl-t" }, {}),
        command<workspace::NewTab>("new_tab", { "Workspace" }, {}, {}),
        command<workspace::DuplicateTab>("duplicate_tab", { "Workspace" }, {}, {}),
        command<workspace::OpenTerminal>("open_terminal", { "Workspace" }, {}, {}),
        command<workspace::NewWindow>("new_window", { "Workspace" }, { "ctrl-n" }, {}),
        command<workspace::CloseTab>("close_tab", { "Workspace" }, { "ctrl-w", "ctrl-f4" }, {}),
        command<workspace::ReopenClosedTab>("reopen_closed_tab", { "Workspace" }, { "ctrl-shift-t" }, {}),
        command<workspace::NextTab>("next_tab", { "Workspace" }, { "ctrl-tab", "ctrl-pagedown" }, {}),
        command<workspace::PrevTab>("prev_tab", { "Workspace" }, { "ctrl-shift-tab", "ctrl-pageup" }, {}),
        command<workspace::ToggleSyncBrowsing>("toggle_sync_browsing", { "Workspace" }, { "ctrl-shift-s" }, {}),
        command<workspace::CompareFolders>("compare_folders", { "Workspace" }, { "ctrl-shift-d" }, {}),
        command<workspace::ToggleSidebar>("toggle_sidebar", { "Workspace" }, { "ctrl-b" }, {}),
        command<sidebar_keys::FocusNextRegion>("focus_next_region", { "Workspace" }, { "f6" }, {}),
        command<sidebar_keys::FocusPrevRegion>("focus_prev_region", { "Workspace" }, { "shift-f6" }, {}),
        command<workspace::OpenWorkspaces>("open_workspaces", { "Workspace" }, {}, {}),
        command<workspace::OpenSettings>("open_settings", { "Workspace" }, { "ctrl-," }, {}),
        command<workspace::OpenSetupGuide>("open_setup_guide", { "Workspace" }, {}, {}),
        command<workspace::EditLayout>("edit_layout", { "Workspace" }, {}, {}),
        command<explorer::GoUp>("go_up", pages, { "alt-up" }, { "backspace" }),
        command<workspace::GoHome>("go_home", { "Workspace" }, {}, {}),
        command<explorer::GoBack>("go_back", pages, { "alt-left" }, { "back" }),
        command<explorer::GoForward>("go_forward", pages, { "alt-right" }, { "forward" }),
        command<explorer::FocusPathBar>("focus_path_bar", pages, { "ctrl-l", "alt-d" }, {}),
        command<explorer::FocusFilter>("focus_filter", pages, { "ctrl-f" }, {}),
        command<explorer::FocusSearch>("focus_search", pages, { "ctrl-shift-f" }, {}),
        command<explorer::FocusComputerSearch>("focus_computer_search", pages, { "ctrl-k" }, {}),
        command<explorer::FocusComputerSearch>("global_search", {}, {}, {}, ChangesFiles::No, Global::Yes),
        command<explorer::Refresh>("refresh", { "Explorer" }, { "f5", "ctrl-r" }, {}),
        command<explorer::ToggleSearchMode>("toggle_search_mode", { "Explorer" }, { "alt-s" }, {}),
        command<explorer::ToggleHidden>("toggle_hidden", { "Explorer" }, { "ctrl-h" }, {}),
        command<explorer::ToggleExtensions>("toggle_extensions", { "Explorer" }, {}, {}),
        command<explorer::TogglePreviewDetails>("toggle_preview_details", { "Explorer" }, {}, {}),
        command<explorer::CopyAsPath>("copy_as_path", { "Explorer" }, { "ctrl-shift-c" }, {}),
        command<explorer::AddToShelf>("add_to_shelf", { "Explorer" }, { "ctrl-shift-a" }, {}),
        command<explorer::CopyFiles>("copy", { "Explorer" }, { "ctrl-c" }, {}),
        command<explorer::CutFiles>("cut", { "Explorer" }, { "ctrl-x" }, {}),
        command<explorer::PasteFiles>("paste", { "Explorer" }, { "ctrl-v" }, {}, ChangesFiles::Yes),
        command<explorer::DeleteFiles>("delete", { "Explorer" }, { "delete", "ctrl-d" }, {}, ChangesFiles::Yes),
        command<explorer::DeletePermanently>(
            "delete_permanently", { "Explorer" }, { "shift-delete" }, {}, ChangesFiles::Yes),
        command<explorer::RenameFile>("rename", { "Explorer" }, { "f2" }, {}),
        command<explorer::NewFolder>("new_folder", { "Explorer" }, { "ctrl-shift-n" }, {}, ChangesFiles::Yes),
        command<explorer::UndoFileOp>("undo", { "Explorer" }, { "ctrl-z" }, {}, ChangesFiles::Yes),
        command<explorer::RedoFileOp>("redo", { "Explorer" }, { "ctrl-y", "ctrl-shift-z" }, {}, ChangesFiles::Yes),
        command<explorer::ViewDetails>("view_details", { "Explorer" }, { "ctrl-shift-6" }, {}),
        command<explorer::ViewIconsExtraLarge>("view_icons_extra_large", { "Explorer" }, { "ctrl-shift-1" }, {}),
        command<explorer::ViewIcons>("view_icons", { "Explorer" }, { "ctrl-shift-2" }, {}),
        command<explorer::ViewIconsMedium>("view_icons_medium", { "Explorer" }, { "ctrl-shift-3" }, {}),
        command<explorer::ViewIconsSmall>("view_icons_small", { "Explorer" }, { "ctrl-shift-4" }, {}),
        command<explorer::ViewColumns>("view_columns", { "Explorer" }, {}, {}),
        command<explorer::ViewPhotos>("view_photos", { "Explorer" }, { "ctrl-shift-9" }, {}),
        command<explorer::ToggleTree>("toggle_tree", { "Explorer" }, {}, {}),
        command<explorer::SelectAll>("select_all", { "FileList" }, { "ctrl-a" }, {}),
        command<explorer::SpacePreview>("quick_look", { "FileList" }, { "space", "shift-space" }, {}),
        command<explorer::OpenInNewTab>("open_in_new_tab", { "FileList" }, { "ctrl-enter" }, {}),
        command<explorer::OpenInSplit>("open_in_split", { "FileList" }, {}, {}),
        command<explorer::OpenLocation>("open_location", { "FileList" }, { "shift-enter" }, {}),
        command<explorer::FocusOtherPane>("focus_other_pane", { "FileList" }, {}, {}),
        command<sidebar_keys::FocusNextStop>("focus_next_stop", stops, { "tab" }, {}),
        command<sidebar_keys::FocusPrevStop>("focus_prev_stop", stops, { "shift-tab" }, {}),
        command<explorer::CopyToPeer>("copy_to_peer", { "FileList" }, { "alt-c" }, {}, ChangesFiles::Yes),
        command<explorer::MoveToPeer>("move_to_peer", { "FileList" }, { "alt-m" }, {}, ChangesFiles::Yes),
    };
}

} // namespace

std::span<CommandSpec const> command_table()
{
    static std::vector<CommandSpec> const s_table = make_table();
    return s_table;
}

CommandSpec const* find_command(std::string_view id)
{
    for (auto const& command : command_table()) {
        if (command.id == id)
            return &command;
    }
    return nullptr;
}

std::vector<std::string> command_keys(CommandSpec const& command, Shortcuts const& shortcuts)
{
    if (auto user = shortcuts.find(std::string(command.id)); user != shortcuts.end())
        return user->second;
    return { command.default_keys.begin(), command.default_keys.end() };
}

} // namespace vumo::app
