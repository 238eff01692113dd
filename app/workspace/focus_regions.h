#pragma once

// The regions of a window that F6 and Shift+F6 cycle through, and the Tab order of a pane's own
// stops. Pure: the window works out which region holds the focus and what may take it, these
// decide where the focus goes next.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vumo::app {

// In the order of the cycle.
enum class FocusRegion : uint8_t { CurrentView, Sidebar, AddressBar, FileList, Filter, SearchFields };
inline constexpr size_t g_focus_region_count = 6;

// What decides which regions may take the focus.
struct FocusRegionRules {
    // The sidebar is shown whole: neither hidden nor collapsed to its rail.
    bool sidebar_full = false;
    // A page or an overlay takes the focus in place of the active pane's own views.
    bool page_covers_pane = false;
    // The page over the pane has a search box of its own.
    bool page_has_search_box = false;
    // The active pane shows the Home page (its address bar stays reachable).
    bool pane_shows_home = false;
    // The active pane shows a search, so that it has search fields.
    bool pane_has_search = false;
    // The pane has an address bar and a filter box of its own to take the focus (a pane that only
    // names its place has neither, and F6 passes over them).
    bool pane_has_address_bar = true;
    bool pane_has_filter_box = true;
};

bool focus_region_allowed(FocusRegion region, FocusRegionRules const& rules);

// The first region after (or before) `current` that may take the focus. The current view always
// may, so the search always ends.
FocusRegion next_focus_region(FocusRegion current, bool forward, FocusRegionRules const& rules);

// Tab through `count` stops: the stop after (or before) the focused one, wrapping round; the
// first while none of them holds the focus; nothing without stops.
std::optional<size_t> next_focus_stop(size_t count, std::optional<size_t> focused, bool forward);

} // namespace vumo::app
