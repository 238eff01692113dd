#include "app/workspace/focus_regions.h"

namespace vumo::app {

bool focus_region_allowed(FocusRegion region, FocusRegionRules const& rules)
{
    bool const pane_own = !rules.page_covers_pane;
    switch (region) {
    case FocusRegion::CurrentView:
        return true;
    case FocusRegion::Sidebar:
        return rules.sidebar_full;
    case FocusRegion::AddressBar:
        return (pane_own || rules.pane_shows_home) && rules.pane_has_address_bar;
    case FocusRegion::FileList:
        return pane_own;
    case FocusRegion::Filter:
        return pane_own ? rules.pane_has_filter_box : rules.page_has_search_box;
    case FocusRegion::SearchFields:
        return pane_own && rules.pane_has_search;
    }
    return false;
}

FocusRegion next_focus_region(FocusRegion current, bool forward, FocusRegionRules const& rules)
{
    size_t const step = forward ? 1 : g_focus_region_count - 1;
    size_t index = static_cast<size_t>(current) % g_focus_region_count;
    for (size_t tries = 0; tries < g_focus_region_count; ++tries) {
        index = (index + step) % g_focus_region_count;
        if (focus_region_allowed(static_cast<FocusRegion>(index), rules))
            return static_cast<FocusRegion>(index);
    }
    return FocusRegion::CurrentView;
}

std::optional<size_t> next_focus_stop(size_t count, std::optional<size_t> focused, bool forward)
{
    if (count == 0)
        return std::nullopt;
    if (!focused || *focused >= count)
        return 0;
    if (forward)
        return (*focused + 1) % count;
    return (*focused + count - 1) % count;
}

} // namespace vumo::app
