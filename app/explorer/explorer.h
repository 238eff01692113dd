#pragma once

// The Explorer: the entity of one pane. It knows where it is (the folder it shows, or a view of
// its own without a folder), the page it shows in place of a folder (Home, the recycle bin), its
// own back and forward history, its focus handle and the services its window shares with it; and
// it tells the window what it wants through ExplorerEvent (app/explorer/explorer_event.h).
//
// The pane's listing, view, selection and drawing come with its own features. Until then a pane
// reaches a folder at once when it is asked to go there (no navigation stays under way), keeps
// the names it is asked to select, and records in `calls` what the window asked of it that only
// those features can do.
//
// Every operation here runs on the UI thread inside an update of the Explorer.

#include "app/explorer/explorer_event.h"
#include "app/explorer/location.h"
#include "app/explorer/window_services.h"
#include "app/settings/choices.h"
#include "app/workspace/call_record.h"
#include "core/model/history.h"
#include "gui/app/app.h"
#include "gui/exec/clock.h"
#include "gui/input/focus.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::app {

class PaneServices;

// The page a pane shows in place of its folder. The folder stays underneath.
enum class SpecialPage : uint8_t { None, Home, RecycleBin };

// The special places of a pane's history, as core::HistoryLocation kinds.
inline constexpr uint8_t home_history_kind = 1;
inline constexpr uint8_t recycle_bin_history_kind = 2;

// A view of the pane's own that has no folder (a search of the whole computer, say), with the
// location it stands for when it has one.
struct FolderlessView {
    std::optional<Location> location;
};

// Whether the pane's back and forward buttons are enabled, as the window decides when its
// timeline drives them.
struct HistoryButtons {
    bool back = false;
    bool forward = false;

    friend bool operator==(HistoryButtons, HistoryButtons) = default;
};

// The computer's places as panes hold them (app/platform/places.h), listed once and shared.
struct PlaceEntry;
using PlaceList = std::vector<PlaceEntry>;

// What a window's opener asks of its first pane beyond the place to open; nothing yet.
struct PaneOptions { };

// A request handed to a new tab's pane right after it opens; the meaning of the flags belongs to
// the request.
struct PendingItem {
    std::string text;
    bool first_flag = false;
    bool second_flag = false;
};

struct Toast {
    std::string message;
    // The label of the toast's button, when it has one.
    std::optional<std::string> action_label;
};

// When the window was asked for, and whether it is the first window of the process's start.
struct OpenTiming {
    bool cold_start = false;
    gui::Instant requested_at;
};

// One pane of a tab.
struct Explorer {
    // The folder the pane shows, when it shows one.
    std::optional<Location> folder;
    // Set while the pane shows a view of its own without a folder.
    std::optional<FolderlessView> folderless;
    SpecialPage special_page = SpecialPage::None;
    core::NavHistory history;
    // Set by the window while its timeline decides the buttons; none leaves them to `history`.
    std::optional<HistoryButtons> history_override;
    gui::FocusHandle focus;
    std::shared_ptr<WindowServices const> window_services;
    std::shared_ptr<PlaceList const> places;
    // The names selected, or to select once the folder is listed.
    std::vector<std::string> selection;
    std::optional<PendingItem> pending_item;
    std::optional<Toast> toast;
    std::optional<std::string> layout_notice;
    // The folder watch looks at its folder at once when this is set.
    std::shared_ptr<std::atomic<bool>> watch_wake = std::make_shared<std::atomic<bool>>(false);
    gui::Instant requested_at {};
    CallRecord calls;

    // The tab's pin: a pinned pane does not walk its history.
    bool pinned = false;
    ViewMode view = ViewMode::Details;
    // Of the items' icons in the icons view, in pixels.
    uint16_t icon_size = 88;
    // Set: the next layout of the icon grid scrolls the focused item into view and clears it.
    bool reveal_focused = false;
    // How many view changes the pane has had and when the last began: the render plays its view
    // change transition for a short while after that time.
    uint32_t view_change_count = 0;
    std::optional<gui::Instant> view_change_time;
    // The filter box's scope, none until one is chosen, whether a search is under way and what
    // the search field holds.
    std::optional<SearchScope> search_scope;
    bool searching = false;
    std::string search_query;
    // One of the two panes of a split tab, and whether it knows the other one.
    bool split = false;
    bool knows_peer = false;
    // The pane's own current values of these settings.
    bool show_hidden = false;
    bool show_extensions = false;
    bool details_tree = false;

    std::shared_ptr<PaneServices> services;
};

using ExplorerCx = gui::Context<Explorer>;

// A pane on `location`, which it shows at once, with an empty history.
Explorer new_explorer(Location location, PaneOptions const& options, gui::Instant requested_at,
    std::shared_ptr<WindowServices const> services, std::shared_ptr<PlaceList const> places);

// Where the pane is: the location of its folderless view (which may be absent) while it shows
// one, else its folder.
std::optional<Location> current_location(Explorer const& pane);
// The same, looked at in the pane: no copy, valid while the pane is unchanged.
Location const* shown_location(Explorer const& pane);
// What the pane shows as its own history counts it: its special page while it shows one, else
// its current location.
std::optional<core::HistoryLocation> history_place(Explorer const& pane);
// The name of the pane's place for people: the place name of its special page, else its
// folder's name; none without a location.
std::optional<std::string> pane_display_name(Explorer const& pane);

// Goes to the location, selecting `names` there: a remote address is taken in its canonical form,
// a move to the place already shown does nothing, anything else is a step of the pane's own
// history and a new step for the window (Navigated, pushed).
void go_to_location(Explorer& pane, ExplorerCx& cx, Location location, std::vector<std::string> names);

// Who asked the pane to walk its own history: the window's timeline (which has moved already), or
// the pane's own controls (whose steps the window mirrors on its timeline).
enum class StepOrigin : uint8_t { Timeline, Pane };
// Steps `count` entries back or forward. Refused (false) while the tab is pinned or when the
// history holds fewer entries.
bool step_own_history(Explorer& pane, ExplorerCx& cx, HistoryDirection direction, size_t count, StepOrigin origin);

// Makes the page the pane's special page. False when it showed that page already, or with
// `fresh_history` (both lists emptied); true when the place it left went onto its back list, so
// that the window records a step of the pane.
bool take_special_page_step(Explorer& pane, ExplorerCx& cx, SpecialPage page, bool fresh_history);

// The pane shows its folder again, without a step of its history: the window took its page away.
void leave_special_page(Explorer& pane, ExplorerCx& cx);

// Selects the names when the pane shows that folder (now, and redraws); otherwise drops them.
void select_names_in(Explorer& pane, ExplorerCx& cx, std::string_view folder, std::vector<std::string> names);
// Selects the names in whatever folder the pane shows (the window found it showing the place it
// was asked for); a pane without a folder drops them.
void select_names_here(Explorer& pane, ExplorerCx& cx, std::vector<std::string> names);
// Shows the folder with the names selected; true when the window should come to the front.
bool show_and_select(Explorer& pane, ExplorerCx& cx, std::string const& folder, std::vector<std::string> names);
// Replaces the selection when the pane's folder is that path.
void take_selection_from(Explorer& pane, ExplorerCx& cx, std::string_view folder, std::vector<std::string> names);
void set_pinned_tab(Explorer& pane, ExplorerCx& cx, bool pinned);
// Redraws only when the value changes.
void set_history_override(Explorer& pane, ExplorerCx& cx, std::optional<HistoryButtons> buttons);
// Whether the pane's back or forward button is enabled: the window's override while it sets one,
// else the pane's own history (never for a pinned pane).
bool history_button_enabled(Explorer const& pane, HistoryDirection direction);
void drop_comparison_marks(Explorer& pane, ExplorerCx& cx);
void select_differences(Explorer& pane, ExplorerCx& cx);
// Lists the folder again when the pane shows that path.
void reload_if_showing(Explorer& pane, ExplorerCx& cx, std::string_view folder);
// Kept and started when the pane's folder is the place the text names.
void take_pending_item(Explorer& pane, ExplorerCx& cx, PendingItem item);
void set_search_scope(Explorer& pane, ExplorerCx& cx, SearchScope scope, std::optional<std::string> query);
void wake_folder_watch(Explorer& pane);
void show_toast(Explorer& pane, ExplorerCx& cx, Toast toast);
void set_layout_notice(Explorer& pane, ExplorerCx& cx, std::optional<std::string> notice);
// The window's first frame: the pane logs how long the window took to show since it was asked
// for ("cold start: first frame ", "opened on request: first frame ").
void note_first_frame(Explorer const& pane, OpenTiming const& timing, gui::Instant now);

} // namespace vumo::app
