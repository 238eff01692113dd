#pragma once

// The lengths the window frame lays its regions out by: the gap between regions, the sidebar's
// column, the band above the drop zones, the split between two panes and the slide-in of a new
// second pane. Lengths are logical pixels; "scaled" ones are already multiplied by the UI scale
// in percent / 100. Pure: any thread.

#include "app/settings/choices.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace vumo::app {

// What a frame of the window is laid out by.
struct FrameLayout {
    uint32_t ui_scale = 100;
    TabLayout tab_layout = TabLayout::Vertical;
    TabStripPlace strip_place = TabStripPlace::OwnRow;
    // Scaled.
    float gap = 4;
    float sidebar_column = 248;

    float scale() const { return static_cast<float>(ui_scale) / 100.0f; }
    bool strip_in_title_bar() const { return tab_layout == TabLayout::Horizontal && strip_place == TabStripPlace::TitleBar; }
    bool strip_in_own_row() const { return tab_layout == TabLayout::Horizontal && strip_place == TabStripPlace::OwnRow; }
};

// The gap between the window's regions, unscaled: 2, 4 or 8 px by the list density.
float density_gap(ListDensity density);

// What decides the width of the sidebar's column.
struct SidebarColumnState {
    // The column shows no sidebar (the tab row took its place, or the layout hides it): only the
    // gap remains.
    bool hidden = false;
    // Collapsed to its rail.
    bool collapsed = false;
    // The `sidebar_width` setting: 0 when unset, anything outside 180 to 420 brought within.
    float width_setting = 0;
    ListDensity density = ListDensity::Standard;
};
// Scaled.
float sidebar_column_width(SidebarColumnState const& state, uint32_t ui_scale);

// The band above the split drop zone and the tab pin card, scaled: 96 px when the horizontal
// strip has a row of its own, else 48.
float top_band_height(TabLayout layout, TabStripPlace place, uint32_t ui_scale);

// The room the panes of a two-pane tab share: the window's content width less the sidebar's
// column and the preview column with its gap (`preview_room`, 0 without one).
float pane_area_width(float window_width, float sidebar_column, float preview_room);

// The first pane's share while the gutter is dragged with the pointer at `x` (window
// coordinates). Neither pane gets less than 420 px (scaled) while both fit; when the area is
// at most twice that, the panes stay equal.
float split_ratio_at(float x, float window_width, float sidebar_column, float preview_room, uint32_t ui_scale);

// A split ratio as the frame uses it: within 0 to 1, and 0.5 for one that is not a number.
float usable_ratio(float ratio);

// The first pane's width in a two-pane tab.
float first_pane_width(float window_width, float sidebar_column, float preview_room, float ratio);

// How far a new second pane has slid in, `elapsed` after it opened: 0 to 1 along ease-out
// quint over 180 ms; none once it has arrived.
std::optional<float> pane_appear_progress(std::chrono::nanoseconds elapsed);

} // namespace vumo::app
