#pragma once

// The pane's listeners for its own actions: one per action on an element with the key context
// "Explorer" (the pane's root and its title row), each turning its action into one operation on
// the pane. They are attached afresh each frame, hold the pane weakly and do nothing once it has
// closed. UI thread.
//
// The operations belong to the views and services around the pane (navigation, filter box, file
// operations, clipboard, previews, stores); the pane reaches them through PaneServices, which
// tests replace with a fake.

#include "app/explorer/explorer.h"
#include "app/settings/choices.h"
#include "gui/app/app.h"
#include "gui/element/div.h"
#include "gui/exec/clock.h"
#include "gui/forward.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vumo::app {

class PaneServices;

enum class HistoryStep : uint8_t { Back = 1, Forward = 2, MenuEntry = 4 };
enum class RenameToward : uint8_t { Next, Previous };
enum class NewItemKind : uint8_t { Folder, TextFile };
enum class ClipboardMode : uint8_t { Copy, Cut };
enum class DeleteMode : uint8_t { ToRecycleBin, Permanently };
enum class TransferMode : uint8_t { Copy, Move };

struct SelectedItem {
    std::string path;
    bool folder = false;

    friend bool operator==(SelectedItem const&, SelectedItem const&) = default;
};

// The operations the pane's listeners call, each run inside an update of the pane.
class PaneServices {
public:
    using Cx = gui::Context<Explorer>;

    virtual ~PaneServices() = default;

    // False, doing nothing, when the history holds no such entry.
    virtual bool history_step(Explorer&, Cx&, HistoryStep step) = 0;
    virtual void go_up(Explorer&, Cx&) = 0;
    virtual void refresh_pane(Explorer&, Cx&) = 0;
    virtual void begin_address_edit(Explorer&, Cx&, gui::Window&) = 0;
    virtual void focus_filter_box(Explorer&, Cx&, gui::Window&) = 0;
    virtual void focus_filter_input(Explorer&, Cx&, gui::Window&) = 0;
    virtual void set_search_scope(Explorer&, Cx&, SearchScope scope) = 0;
    // In listing order; the selected results while searching.
    virtual std::vector<SelectedItem> selected_item_paths(Explorer const&) = 0;
    virtual void copy_item_paths(Explorer&, Cx&, std::vector<SelectedItem> items) = 0;
    virtual void add_selection_to_shelf(Explorer&, Cx&) = 0;
    virtual void toggle_show_hidden(Explorer&, Cx&) = 0;
    virtual void toggle_show_extensions(Explorer&, Cx&) = 0;
    virtual void toggle_details_tree(Explorer&, Cx&) = 0;
    virtual void toggle_preview_details(gui::App&) = 0;
    // True when the pane's preview held selected text and copied it.
    virtual bool copy_preview_text(Explorer&, Cx&) = 0;
    virtual void put_selection_on_clipboard(Explorer&, Cx&, ClipboardMode mode) = 0;
    virtual void paste_command(Explorer&, Cx&) = 0;
    virtual void delete_selection(Explorer&, Cx&, DeleteMode mode) = 0;
    virtual void undo_command(Explorer&, Cx&) = 0;
    virtual void redo_command(Explorer&, Cx&) = 0;
    virtual void open_rename_box(Explorer&, Cx&, gui::Window&) = 0;
    virtual void rename_adjacent(Explorer&, Cx&, gui::Window&, RenameToward toward) = 0;
    // In `folder`, or in the pane's current folder when none is given.
    virtual void create_new_item(Explorer&, Cx&, NewItemKind kind, std::optional<std::string> folder) = 0;
    // Switches the view unless the pane shows it already; the icons view sets the reveal mark.
    virtual void set_view_mode(Explorer&, Cx&, ViewMode view) = 0;
    virtual void remember_folder_view(Explorer&, Cx&) = 0;
    virtual void transfer_to_peer(Explorer&, Cx&, TransferMode mode) = 0;
    virtual void emit_pane_event(Explorer&, Cx&, ExplorerEvent event) = 0;
};

// The element with the pane's listeners attached.
gui::Div bind_explorer_actions(gui::Div element, gui::WeakEntity<Explorer> pane);

// The scope that the search mode key switches to: subfolders from here, or from no scope while
// no search is under way; here from anything else.
SearchScope other_search_scope(Explorer const& pane);

} // namespace vumo::app
