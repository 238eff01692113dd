#pragma once

// The Workspace: the root view of one window and the owner of everything the window shows: its
// tabs with their one or two panes (each an Explorer), the pages laid over panes, the window's
// sidebar, its popup menu, and the window-wide timeline of navigation steps. Panes never change
// the window themselves: they emit ExplorerEvents, which the workspace routes and acts on.
//
// The record lives as long as its window; the window's opener makes it with Workspace::create
// while the framework builds the window's root view. Everything here runs on the UI thread,
// inside an update of the workspace.
//
// The class spans several files:
//   workspace.cpp          construction and the reactions it installs
//   tabs_panes.cpp         finding, activating, splitting and covering panes; focus
//   tab_operations.cpp     opening, inserting and closing tabs and panes
//   events/explorer_events.cpp   what panes report, and the reaction to a pane's navigation
//   places.cpp             where a requested place is shown; pages in tabs of their own
//   nav/timeline.cpp       the window-wide history of steps and tab switches
//   render.cpp             the plain render of tabs and panes
//
// Indices that arrive from events, commands and menus are checked, and a request out of range
// does nothing; the workspace's own active indices always stay valid, and reading them out of
// range is a broken invariant that stops the program.

#include "app/explorer/explorer.h"
#include "app/explorer/location.h"
#include "app/explorer/window_services.h"
#include "app/workspace/call_record.h"
#include "app/workspace/focus_regions.h"
#include "app/workspace/neighbours.h"
#include "app/workspace/requests.h"
#include "app/workspace/swipe.h"
#include "app/workspace/window_metrics.h"
#include "app/workspace/workspace_command.h"
#include "gui/app/app.h"
#include "gui/element/div.h"
#include "gui/element/scroll_handle.h"
#include "gui/exec/clock.h"
#include "gui/exec/task.h"
#include "gui/input/focus.h"
#include "platform/error.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vumo::gui {
class Window;
}
namespace vumo::ui {
struct PopupHandle;
}

namespace vumo::app {

struct Workspace;
using WorkspaceCx = gui::Context<Workspace>;

// A pane is named by the entity id of its Explorer.
using PaneId = gui::EntityId;

// Folder comparison between the two panes of a tab.
struct CompareState {
    bool on = false;
    // A comparison under way, or how it failed; empty while none runs.
    std::optional<std::variant<gui::Task<void>, Error>> job;
};

// A second folder a pane keeps beside the one it shows; dropped once the pane reaches another
// place.
struct SecondPath {
    std::string path;
    uint64_t value = 0;
};

struct Pane {
    // The folder the workspace last saw the pane reach: where a step that sync browsing repeats
    // in the other pane starts.
    std::optional<std::string> seen_folder;
    std::optional<SecondPath> second_path;
    // Set while the pane waits for the regular request that follows an early one.
    std::optional<EarlyOpen> early_open;
    gui::Entity<Explorer> explorer;
    // The pane's events, to on_explorer_event; any change of the pane redraws the window.
    gui::Subscription events;
    gui::Subscription changes;

    PaneId id() const { return explorer.id(); }
};

struct Tab {
    CompareState compare;
    // One or two, the left pane first.
    std::vector<Pane> panes;
    std::optional<std::string> name;
    // Unique in the process, never reused.
    uint64_t id = 0;
    size_t active_pane = 0;
    // Where the split lies, as a fraction of the width.
    float ratio = 0.5f;
    // Pinned tabs form a run at the start of the list.
    bool pinned = false;
    // Sync browsing: a step in one pane is repeated in the other. Only with two panes.
    bool synced = false;
};

// How many tabs the pinned run at the start of the list holds.
size_t pinned_run(std::vector<Tab> const& tabs);
// The index of the tab with the id, while it is open.
std::optional<size_t> tab_index_of(std::vector<Tab> const& tabs, uint64_t id);

// The next id of the process-wide tab counter, which starts at 1.
uint64_t next_tab_id();

// Whether a window asked for at `requested_at` is the cold-start window of the process: the
// process's start was recorded, the window was asked for by that very start, and no window took
// the mark before it (`taken` is exchanged, so one window at most ever gets it).
bool take_cold_start(std::optional<gui::Instant> process_start, gui::Instant requested_at, std::atomic<bool>& taken);

enum class PageKind : uint8_t { Settings, RecycleBin, Home, WhatsNew, Welcome };

// The page's title in the current language.
std::string page_title(PageKind kind);

// What the window's title is made of: the page over the active pane, else the pane's special page
// or place, and the language. Each frame compares these with what the shown title was made of, so
// that a frame which changes none of them builds no text.
struct WindowTitleSource {
    std::optional<PageKind> page;
    SpecialPage special = SpecialPage::None;
    std::optional<std::string> place;
    std::string language;
};

// Where a page came from: the pane it covers and, for a page opened in a tab of its own, the
// pane that was active before, so that closing the page returns there.
struct PaneOrigin {
    // The covered pane's location as the page was opened; absent when it had none.
    std::optional<Location> location;
    PaneId host_pane;
    // None (an id of generation 0) unless `in_own_tab`.
    PaneId origin_pane;
    bool in_own_tab = false;
};

template<class P> struct PageRecord {
    PaneOrigin origin;
    gui::Entity<P> page;
    gui::Subscription events;
    // The recycle bin's page opened for an early request: 1 until the regular request claims it
    // (once), with the stamp of its mark.
    uint8_t early_pending = 0;
    uint64_t early_stamp = 0;
};

// A place to show: a folder, the Home page or the recycle bin.
struct Place {
    struct Home { };
    struct RecycleBin { };
    std::variant<std::string, Home, RecycleBin> value;
};

// A request to show a place; the Home page sends them, and panes and commands build them too.
struct PlaceRequest {
    struct Folder {
        Location location;
    };
    struct FolderInNewTab {
        Location location;
        bool activate = true;
    };
    // The folder that holds the item, with the item selected.
    struct Reveal {
        std::string path;
    };
    struct RecycleBin { };
    std::variant<Folder, FolderInNewTab, Reveal, RecycleBin> value;
};

// What reopening a closed tab takes from: a whole tab, one pane of a split tab, or a page.
struct ClosedTab {
    enum class Kind : uint8_t { Tab, Pane, Settings, RecycleBin };
    Kind kind = Kind::Tab;
    // The tab's folders in pane order, or the closed pane's.
    std::vector<Location> locations;
    // The tab that was closed, or the tab that lost the pane.
    uint64_t tab_id = 0;
    bool pinned = false;
    std::optional<std::string> name;
};
inline constexpr size_t closed_tabs_limit = 20;

// An entry of the window's timeline.
struct HistoryEntry {
    // The pane made one step in its own history.
    struct Step {
        PaneId pane;
        friend bool operator==(Step, Step) = default;
    };
    // The active pane moved from `from` to `to`, a pane of another tab.
    struct Switch {
        PaneId from;
        PaneId to;
        friend bool operator==(Switch, Switch) = default;
    };
    std::variant<Step, Switch> value;
    friend bool operator==(HistoryEntry const&, HistoryEntry const&) = default;
};
inline constexpr size_t timeline_limit = 512;

// A tab briefly marked in the strip because a request named a place it already shows.
struct TabMark {
    uint64_t tab_id = 0;
    uint32_t count = 0;
};

// Where the next tab opened from the active tab goes: after the last one opened from it.
struct InsertAnchor {
    bool valid = false;
    uint64_t source = 0;
    uint64_t last_inserted = 0;
};

// The slide-in of a newly opened second pane.
struct PaneReveal {
    PaneId pane;
    uint64_t count = 0;
    std::optional<gui::Instant> started;
};

// The window's popup menu: its rows at a point, and what it was opened for.
struct WorkspaceMenu {
    std::vector<MenuRow> rows;
    gui::Point point;
    // The tabs as the menu opened: rows that name tabs are stale once these changed.
    std::vector<uint64_t> tab_ids;
    // The row the keyboard chose, if any.
    std::optional<size_t> highlighted;
    uint64_t id = 0;
    // The window's place and activation as the menu opened: a move or a lost activation ends it.
    std::optional<gui::ScreenRect> bounds_at_open;
    bool active_at_open = false;
    // The popup window that shows the rows, once open.
    bool popup_requested = false;
    std::shared_ptr<ui::PopupHandle> popup;
};

// A tab being dragged: its title for the drag's view, and where it stood when the drag began.
struct DraggedTab {
    std::string title;
    size_t index = 0;
};

// The horizontal strip's row of tabs as the framework last laid it out: its scroll state, and
// the tabs' rectangles in window coordinates as they lie unscrolled, in tab order. Shared with
// the strip's listeners and the children that measure it.
struct TabStripLayout {
    gui::ScrollHandle scroll;
    std::vector<gui::Bounds> tabs;
};

// Widths and hover the frame measures while a frame is laid out and decides by in the next:
// written by invisible children of the title bar row and the strip, which ask for one more frame
// when a value changes.
struct FrameCells {
    // The title bar row and its right-hand group, 0 before their first layout.
    float title_row_width = 0;
    float title_end_width = 0;
    // The tab under the pointer in the horizontal strip.
    std::optional<size_t> hovered_tab;
    // The strip's own rectangle.
    std::optional<gui::Bounds> strip_bounds;
};

// The active tab's highlight in the strip, which glides from the tab that was active before.
struct TabHighlight {
    std::optional<uint64_t> last_active;
    // Where a glide starts (the highlight as last drawn) and when.
    struct Slide {
        gui::Bounds from;
        gui::Instant start;
    };
    std::optional<Slide> slide;
    // The highlight as the previous frame drew it.
    std::optional<gui::Bounds> last_drawn;
};

// A tab the tab list flashes to point the user to it.
struct TabFlash {
    uint64_t tab = 0;
    // Raised when the flash is asked for again while it runs: the flash starts over.
    uint32_t count = 0;
    gui::Instant started;
};

// How a page's button was pressed.
enum class PageButtonPress : uint8_t { Click, CtrlClick, CtrlShiftClick, Middle, CtrlMiddle };

// The saved workspace this window was opened from, and the tabs that opening made.
struct ShownWorkspace {
    std::string name;
    std::vector<uint64_t> tab_ids;
};

// Whether the start-up choice of the settings is still to be applied to the window.
enum class SessionRestore : uint8_t { None = 0, Wanted = 1, Superseded = 2 };

// What the window's opener hands to a new workspace.
struct WorkspaceArgs {
    WindowServices services;
    Location first_location;
    bool restore_session = false;
    // A saved workspace or session to apply to the new window.
    std::optional<Session> saved;
    PaneOptions pane_options;
    gui::Instant requested_at {};
};

struct Workspace {
    // ---- Construction (workspace.cpp)

    // Makes the workspace of `window`, with its first tab and sidebar and every observation.
    static gui::Entity<Workspace> create(WorkspaceArgs args, gui::Window& window, gui::App& app);

    // The window, while it is open.
    gui::Window* window(gui::App& app) const;
    // Asks the framework to draw the window again.
    void redraw(WorkspaceCx& cx) { cx.notify(); }

    // ---- Tabs and panes (tabs_panes.cpp)

    Tab& active_tab_record();
    Tab const& active_tab_record() const;
    Pane& active_pane_record();
    Pane const& active_pane_record() const;
    gui::Entity<Explorer> const& active_explorer() const { return active_pane_record().explorer; }
    PaneId active_pane_id() const { return active_pane_record().id(); }
    // (tab, pane) of the pane, when it is in some tab.
    std::optional<std::pair<size_t, size_t>> find_pane(PaneId pane) const;

    void activate_pane(WorkspaceCx& cx, size_t tab, size_t pane);
    void focus_current_view(WorkspaceCx& cx);
    // The region of the window that holds the keyboard focus now (focus_regions.h), and what may
    // take it.
    FocusRegion current_focus_region(gui::App& app) const;
    FocusRegionRules focus_region_rules(gui::App& app) const;
    // Gives the focus to the region.
    void move_focus_region(WorkspaceCx& cx, FocusRegion region);
    // F6 and Shift+F6: the next or previous region that may take the focus.
    void cycle_focus_region(WorkspaceCx& cx, bool forward);
    // The focus handle of what should hold the keyboard focus in place of the active pane: the
    // page that covers it.
    std::optional<gui::FocusHandle> workspace_focus_target(gui::App const& app) const;
    // The first pane, in tab and pane order, that shows the folder uncovered by a page.
    std::optional<std::pair<size_t, size_t>> find_tab_showing_place(gui::App const& app, std::string_view path) const;
    // The kind of the page that covers the pane, if one does; and its title with it.
    std::optional<PageKind> page_over(PaneId pane) const;
    std::optional<std::pair<std::string, PageKind>> page_tab_title(PaneId pane) const;
    void open_place(WorkspaceCx& cx, Place place, std::vector<std::string> names);
    // The active pane's Explorer goes to the folder and selects the names; a request from outside
    // the window. True when the window should come to the front.
    bool show_folder_selecting(WorkspaceCx& cx, std::string const& folder, std::vector<std::string> names);
    void show_home_page(WorkspaceCx& cx, bool new_tab, bool fresh_history);
    void show_recycle_bin_page(WorkspaceCx& cx, bool new_tab);
    void close_active_page(WorkspaceCx& cx);
    void open_home_page(WorkspaceCx& cx, bool new_tab);
    void open_recycle_bin_page(WorkspaceCx& cx, bool new_tab);
    void open_settings_page(WorkspaceCx& cx, bool new_tab);
    void open_in_second_pane(WorkspaceCx& cx, size_t tab, Location location);
    Location second_pane_location(gui::App const& app, gui::Entity<Explorer> const& explorer) const;
    void close_other_pane(WorkspaceCx& cx, size_t tab, size_t keep);
    void toggle_sync_browsing(WorkspaceCx& cx, size_t tab);
    // Compare folders on or off in a two-pane tab (off drops the comparison and its marks), and
    // each pane selecting what the comparison flagged while it is on.
    void toggle_compare_folders(WorkspaceCx& cx, size_t tab);
    void select_compare_differences(WorkspaceCx& cx, size_t tab);
    // Switches comparison off, dropping its job, and tells the tab's panes to drop their marks.
    void switch_comparison_off(WorkspaceCx& cx, size_t tab);
    // The panes' Explorers of every tab, in tab and pane order.
    std::vector<gui::Entity<Explorer>> all_explorers() const;

    // ---- Tab operations (tab_operations.cpp)

    // A new pane on the location, with its subscriptions; it shares the active pane's places.
    Pane new_pane(WorkspaceCx& cx, Location location, gui::Instant requested_at, PaneOptions const& options = {});
    // Opens a tab with one pane on the location at `index`, clamped to lie after the pinned run
    // and within the list; the index used.
    size_t insert_tab(WorkspaceCx& cx, Location location, size_t index, bool activate);
    void open_tab_after(WorkspaceCx& cx, size_t tab, Location location, bool activate);
    void open_tabs_for_locations(WorkspaceCx& cx, size_t tab, size_t pane, std::vector<Location> locations);
    void close_pane(WorkspaceCx& cx, size_t tab, size_t pane);
    void close_tab(WorkspaceCx& cx, size_t tab);
    void reopen_closed_tab(WorkspaceCx& cx);
    void move_tab(WorkspaceCx& cx, size_t tab, size_t index);
    void remember_closed(ClosedTab closed);

    // ---- Pane events (events/explorer_events.cpp)

    void on_explorer_event(WorkspaceCx& cx, PaneId emitter, ExplorerEvent const& event);
    void open_in_other_pane(WorkspaceCx& cx, size_t tab, size_t emitter, Location location);
    void forward_to_other_panes(
        WorkspaceCx& cx, size_t tab, size_t emitter, std::string const& folder, std::vector<std::string> const& names);
    void mirror_history_step(WorkspaceCx& cx, PaneId pane, core::HistoryAction const& change);
    void reveal_place_on_home(WorkspaceCx& cx, std::string const& path);
    void open_path_from_pane(WorkspaceCx& cx, size_t tab, size_t emitter, std::string const& path);
    void on_pane_navigated(
        WorkspaceCx& cx, size_t tab, size_t pane, Location const& folder, bool push, core::HistoryAction const& change);
    void on_sidebar_event(WorkspaceCx& cx, SidebarEvent const& event);
    void on_recycle_bin_event(WorkspaceCx& cx, RecycleBinEvent const& event);

    // ---- Places in tabs (places.cpp)

    Location new_tab_location(gui::App const& app) const;
    void open_new_tab(WorkspaceCx& cx);
    PaneOrigin pane_origin(gui::App const& app, bool in_own_tab);
    void activate_tab(WorkspaceCx& cx, size_t index);
    void open_place_in_tab(WorkspaceCx& cx, Location location, size_t index, bool activate);
    void go_to_place_tab(WorkspaceCx& cx, PlaceRequest request);
    void close_page_tab(WorkspaceCx& cx, PaneOrigin const& origin);
    void open_home(WorkspaceCx& cx, bool new_tab, bool fresh_history);
    bool active_pane_has_page() const;
    std::optional<Location> active_location_unless_page(gui::App const& app) const;
    std::optional<Location> active_folder_for_shelf(gui::App const& app) const;
    void reveal_in_active_pane(WorkspaceCx& cx, std::string const& path);

    // ---- The window's timeline (nav/timeline.cpp)

    bool history_spans_tabs(gui::App& app) const;
    void record_history_step(WorkspaceCx& cx, PaneId pane);
    void record_history_entry(WorkspaceCx& cx, HistoryEntry entry);
    void note_active_pane(WorkspaceCx& cx);
    bool entry_usable(gui::App const& app, HistoryEntry const& entry, bool back) const;
    std::optional<HistoryEntry> timeline_next(gui::App const& app, bool back) const;
    void refresh_history_buttons(WorkspaceCx& cx);
    void step_workspace_history(WorkspaceCx& cx, bool back);
    void step_if_expected(WorkspaceCx& cx, bool back, PaneId pane);
    // One step back or forward: over the window's timeline when it spans the tabs, else in the
    // active pane's own history.
    void step_back_or_forward(WorkspaceCx& cx, bool back);
    // A horizontal wheel event over the window, while swiping navigates.
    void swipe_navigate(WorkspaceCx& cx, gui::ScrollDelta const& delta);
    std::optional<MenuRow> history_target(gui::App& app, PaneId pane, bool back) const;
    std::string nav_button_tooltip(gui::App& app, bool back) const;

    // ---- The render (render.cpp, panes.cpp)

    // Brings the window's width and title up to date, then builds the window.
    gui::Div render(gui::Window& window, WorkspaceCx& cx);
    // The titles of a tab's panes, the left one first: the page over a pane, else its place.
    std::vector<std::string> tab_pane_titles(gui::App const& app, size_t tab) const;
    // The window's title: the page over the active pane, else the pane's place, then " - Vumo";
    // only "Vumo" while the pane has no place at all.
    std::string window_title(gui::App const& app) const;
    // Gives the window its title when what it is made of changed since the last frame; builds no
    // text otherwise.
    void update_window_title(gui::Window& window, gui::App const& app);
    // The horizontal strip of tabs, in the title bar row or in a row of its own (tab_strip.cpp).
    gui::Div render_tab_strip(gui::Window& window, WorkspaceCx& cx, FrameLayout const& layout, bool title_bar);
    // One tab, as the strip and the sidebar's list draw it, with its listeners; `lit` shows its
    // hover-only parts (the close button).
    gui::Div render_tab(WorkspaceCx& cx, size_t tab, bool lit, FrameLayout const& layout, bool vertical) const;
    // The tabs listed down the sidebar's column.
    gui::Div render_tab_list(WorkspaceCx& cx, FrameLayout const& layout) const;
    // The caption row that holds the strip when the tabs sit in the title bar (title_bar.cpp).
    gui::Div render_title_bar(gui::Window& window, WorkspaceCx& cx, FrameLayout const& layout);
    // An area of the custom caption: the system moves the window by it; a left press ends an
    // address edit, a right release opens the window menu (with the layout editor's row when
    // asked).
    gui::Div render_caption_area(WorkspaceCx& cx, gui::ElementId id, bool with_layout) const;
    // The minimize, maximize (or restore) and close buttons, which the system carries out.
    gui::Div render_caption_buttons(gui::Window& window, FrameLayout const& layout) const;
    gui::AnyElement render_workspaces_button(WorkspaceCx& cx, FrameLayout const& layout) const;
    // Moves the tabs to the sidebar's column (`to_sidebar`) or back to the top.
    gui::AnyElement render_tab_layout_button(WorkspaceCx& cx, FrameLayout const& layout, bool to_sidebar) const;
    // The column of a tab that shows folders: its head row, the strip when it has a row of its
    // own, and one pane, or two with the gutter between them.
    gui::Div render_panes(gui::Window& window, WorkspaceCx& cx, FrameLayout const& layout);
    gui::Div render_pane_view(WorkspaceCx& cx, size_t pane, FrameLayout const& layout) const;
    gui::AnyElement render_gutter(WorkspaceCx& cx, FrameLayout const& layout, float preview_room) const;
    // A one-pane tab dropped beside the active tab (`target`, as the drop zone saw it) becomes its
    // right pane. The tab is the one being dragged, else the payload's; two panes on either side,
    // the same tab or an index out of range change nothing. The drag ends either way.
    void merge_dragged_tab(WorkspaceCx& cx, size_t target, size_t payload_tab);

    // ---- What the tabs' controls do (tab_listeners.cpp)

    // The tab strip keeps its unpinned tabs at the closing tab's width, so that the next close
    // button comes to rest under the pointer: only for the horizontal strip, with more than one
    // tab, and not when a width is kept already.
    void keep_tab_widths(gui::App& app, size_t tab);
    // A close button or a middle press: keeps the widths, then closes the tab; a middle press
    // leaves a pinned tab alone.
    void close_tab_from_strip(WorkspaceCx& cx, size_t tab, bool middle_press);
    // Pins an unpinned tab behind the pinned ones, or unpins a pinned one to the first place after
    // them; its custom name goes either way.
    void toggle_tab_pin(WorkspaceCx& cx, size_t tab);
    void scroll_strip_by_tab(WorkspaceCx& cx, bool towards_right);
    // Leaves the kept width once the pointer is outside the strip.
    void release_kept_width(WorkspaceCx& cx, gui::Point pointer);
    // A tab drag: its start, a move over another tab's slot, and the drops.
    void begin_tab_drag(size_t tab);
    void drag_tab_over(WorkspaceCx& cx, DraggedTab const& payload, size_t slot);
    void drop_on_tab_slot(WorkspaceCx& cx);
    // Dropped below the tabs or on an empty part of the strip: the tab moves to the end of its
    // group, a pinned tab behind the last pinned one.
    void drop_tab_at_end(WorkspaceCx& cx, DraggedTab const& payload);
    // Dropped on the list's pin zone: an unpinned tab is pinned.
    void drop_tab_on_pin_zone(WorkspaceCx& cx, DraggedTab const& payload);
    std::vector<MenuRow> tab_context_menu(gui::App& app, size_t tab) const;
    std::vector<MenuRow> tab_list_header_menu(gui::App& app) const;
    // The title bar's all-tabs menu: every tab by its panes' titles, then what the row has no
    // room to show (the new-tab and workspaces buttons).
    std::vector<MenuRow> all_tabs_menu(gui::App& app, bool new_tab_shown, bool workspaces_shown) const;
    // Shows the rows as the window's popup menu at the point, replacing an open one (menu.cpp).
    void open_menu_at(WorkspaceCx& cx, std::vector<MenuRow> rows, gui::Point point);
    void close_menu(WorkspaceCx& cx);
    // A row chosen by a click: its command runs unless the tabs changed since the menu opened
    // (then the menu only closes) or the row is disabled.
    void run_menu_row(WorkspaceCx& cx, size_t row);
    // Enter on the row the keyboard chose.
    void confirm_menu(WorkspaceCx& cx);
    // Each frame: ends the menu of a window that moved or lost the activation, and opens its
    // popup window when it has none.
    void keep_menu(gui::Window& window, WorkspaceCx& cx);
    gui::AnyElement render_menu(WorkspaceCx& cx) const;
    // What each frame heals before the window is built (upkeep.cpp): a menu whose tabs changed
    // closes, tooltips hide while a menu is open, the sidebar hears whether it holds the focus,
    // the panes follow their tabs' pins, and pages whose pane moved on or closed are dropped.
    // Nothing is built or allocated when nothing changed.
    void run_frame_upkeep(gui::Window& window, WorkspaceCx& cx);
    // Copies each tab's pin into its panes' Explorers where they differ.
    void keep_pinned_flags(WorkspaceCx& cx);
    // The Welcome page goes without being finished: leaving it counts as having seen it.
    void drop_welcome_page(gui::App& app);
    // Whether the pane still exists and shows the place it showed when its page opened.
    bool pane_shows_origin(gui::App& app, PaneOrigin const& origin) const;
    void next_tab(WorkspaceCx& cx);
    void prev_tab(WorkspaceCx& cx);
    // A tab of one pane closes; of a tab of two, only its active pane.
    void close_active_tab_or_pane(WorkspaceCx& cx);
    // What a new tab shows follows the `new_tab` setting: the go-to-folder palette, Home, or
    // the active pane's place.
    void new_tab_from_setting(WorkspaceCx& cx);
    void open_location_palette(WorkspaceCx& cx, bool command_mode);
    // The window menu of the caption areas; the own row's caption adds the layout editor.
    std::vector<MenuRow> window_menu_rows(bool zoomed, bool with_layout) const;
    void open_window_menu(WorkspaceCx& cx, gui::Point point, bool with_layout);
    // Runs a menu row's command.
    void dispatch_command(WorkspaceCx& cx, WorkspaceCommand const& command);

    // ---- The window's part of the session (session_record.cpp)

    // The record of this window for the session: its tabs with their panes' places.
    Session build_window_record(gui::App const& app) const;
    // Whether the record still describes the workspace; compares without allocating.
    bool session_record_matches(gui::App const& app, Session const& record) const;
    // Each frame once the settings are loaded and the start-up choice is made: a changed window
    // stores a new record and hands it to be saved after the frame.
    void keep_session_record(WorkspaceCx& cx);
    // Takes the window's new record into the session and schedules its save (workspace.cpp).
    void save_window_record(WorkspaceCx& cx, Session record);

    // ---- The pages' buttons (page_buttons.cpp)

    // The tab that shows the Settings page becomes active; without one, a new tab shows it.
    void show_settings_page(WorkspaceCx& cx);
    // Settings, the recycle bin or Home in a tab: in front with `foreground`; otherwise behind
    // the active tab, which stays active, or, for a page a tab already shows, that tab flashes.
    void open_page_in_tab(WorkspaceCx& cx, PageKind kind, bool foreground);
    void flash_tab(WorkspaceCx& cx, uint64_t tab);
    void on_page_button(WorkspaceCx& cx, PageKind kind, PageButtonPress press);
    // The Home or Settings button of the sidebar's head.
    gui::Div render_page_button(WorkspaceCx& cx, PageKind kind) const;

    // ---- Requests from outside the window (requests.cpp)

    // Right after the window was opened for an early request: marks the active pane when it
    // shows the folder, or the recycle bin's page. Always true.
    bool mark_early_open(WorkspaceCx& cx, OpenRequest const& request);
    // The pane opened early for the folder with the greatest stamp, while it still shows that
    // folder uncovered.
    std::optional<EarlyPane> find_early_pane(gui::App const& app, std::string_view path) const;
    // What the router asks each window: the stamp of an early mark for the target.
    std::optional<uint64_t> early_open_stamp_for(gui::App const& app, OpenTarget const& target) const;
    // A regular request on the window that holds its early mark: true when it was applied here
    // (the mark is then used up).
    bool apply_open_request(WorkspaceCx& cx, std::vector<std::string> select, OpenTarget const& target,
        std::optional<uint32_t> to_front_thread);
    void select_in_pane(WorkspaceCx& cx, gui::Entity<Explorer> const& pane, std::string_view path,
        std::vector<std::string> const& select);
    void bring_to_front(WorkspaceCx& cx, std::optional<uint32_t> to_front_thread);
    bool hotkey_in_window(WorkspaceCx& cx);
    bool api_open_in_window(WorkspaceCx& cx, std::string const& path, std::vector<std::string> select, bool new_tab);
    bool bring_to_front_in_window(WorkspaceCx& cx);
    bool reload_places_in_window(WorkspaceCx& cx);
    bool reload_under_location(WorkspaceCx& cx, std::string_view location);

    // ---- The record

    // Tabs.
    std::vector<Tab> tabs;
    size_t active_tab = 0;
    std::vector<ClosedTab> closed_tabs;
    std::optional<TabMark> tab_mark;
    InsertAnchor insert_anchor;

    // Pages over panes.
    std::optional<PageRecord<SettingsPanel>> settings_page;
    std::optional<PageRecord<RecycleBin>> recycle_page;
    std::vector<PageRecord<HomePage>> home_pages;
    std::optional<PageRecord<WhatsNewPage>> whats_new_page;
    std::optional<PageRecord<WelcomePage>> welcome_page;
    std::optional<PaneId> pending_origin;
    bool welcome_tip = false;

    // The popup menu.
    std::optional<WorkspaceMenu> menu;

    // The timeline: entries before the cursor lie behind (Back undoes them, nearest first).
    std::vector<HistoryEntry> history;
    size_t history_cursor = 0;
    std::optional<PaneId> last_active_pane;
    bool history_replaying = false;

    // Focus and the render's bookkeeping.
    std::optional<gui::FocusHandle> last_focus_target;
    PaneReveal pane_reveal;
    float window_width = 1200;
    // While the gutter between two panes, or the sidebar's edge, is dragged: the whole window
    // shows the resize cursor.
    bool gutter_dragging = false;
    bool sidebar_edge_dragging = false;
    // The preview column beside a two-pane tab, while it is shown.
    std::optional<float> shared_preview_width;
    // The tab of this window being dragged, and the tabs' order and pins as the drag began.
    std::optional<size_t> dragging_tab;
    std::vector<std::pair<uint64_t, bool>> drag_start_order;
    // The unpinned tabs' width kept after a close from the strip, while the pointer stays there.
    std::optional<float> kept_tab_width;
    std::optional<TabFlash> tab_flash;
    std::shared_ptr<TabStripLayout> strip_layout = std::make_shared<TabStripLayout>();
    std::shared_ptr<FrameCells> cells = std::make_shared<FrameCells>();
    // The active tab and the strip's visible width the strip last brought that tab into view for.
    std::optional<std::pair<size_t, float>> strip_scrolled_to;
    TabHighlight tab_highlight;
    SwipeGesture swipe;
    // The session record this window last stored, and how many it stored.
    std::optional<Session> session_record;
    std::string shown_title;
    WindowTitleSource shown_title_source;
    // The first render has handed the open timing to the active pane.
    bool first_frame_drawn = false;

    // The window, its services and its lifetime.
    gui::WindowId window_id;
    std::shared_ptr<WindowServices const> services;
    gui::Entity<Sidebar> sidebar;
    std::optional<ShownWorkspace> shown_workspace;
    OpenTiming open_timing;
    SessionRestore session_restore = SessionRestore::None;
    // The debounced save of the session after the window moved or resized.
    gui::Task<void> session_save;
    uint32_t theme_generation = 0;

    // Kept alive with the workspace: the window's appearance, activation, keystrokes, focus loss,
    // settings, sidebar events and bounds, and the observations that only redraw.
    gui::Subscription appearance;
    gui::Subscription activation;
    gui::Subscription keystrokes;
    gui::Subscription focus_lost;
    gui::Subscription settings;
    gui::Subscription sidebar_events;
    gui::Subscription bounds;
    std::vector<gui::Subscription> observations;

    // What the window asked of neighbours whose features come later.
    CallRecord calls;
};

// The pane's own back (or forward) places, nearest first, at most `limit`; none for a pinned pane.
std::vector<core::HistoryLocation> own_history(Explorer const& explorer, bool back, size_t limit);
// A place of a history as its menus and tooltips name it: a folder's last component, or the title
// of the Home page or the recycle bin.
std::string history_label(core::HistoryLocation const& place);

// The entry of a map keyed by lookup keys (a place-name map of the settings) for the path; a drive
// root's key is looked up without its backslash ("c:").
std::optional<std::string> place_name_entry(std::map<std::string, std::string> const& map, std::string_view path);
// The first location whose final component equals one of the names, byte for byte.
std::optional<Location> first_location_named(
    std::vector<Location> const& locations, std::vector<std::string> const& names);

// The group of a menu row's command: rows of different groups are parted by a line.
int command_menu_group(WorkspaceCommand const& command);
// The keys of a command of the command table as a menu shows them, with the user's own keys;
// none for a name not in the table or a command without keys.
std::optional<std::string> command_shortcut_hint(gui::App& app, std::string_view name);

// The layout of this frame: the scale, where the tabs go and the widths of the gap and the
// sidebar's column, from the settings.
FrameLayout frame_layout(gui::App& app);

// The checks every operation keeps: at least one tab; the active indices in range; one or two
// panes per tab; `synced` only with two panes; pinned tabs first; every page record naming a pane
// of some tab; the timeline within its limit and its cursor within it. The first broken rule, or
// none.
std::optional<std::string> broken_workspace_invariant(Workspace const& workspace);

} // namespace vumo::app
