#include "app/workspace/window_metrics.h"

#include "app/prefs/theme.h"
#include "gui/anim/easing.h"

#include <algorithm>
#include <cmath>

namespace vumo::app {

namespace {

float scaled(float length, uint32_t ui_scale) { return length * static_cast<float>(ui_scale) / 100.0f; }

constexpr float smallest_pane = 420;
constexpr float rail_width = 52;
constexpr float default_sidebar_width = 248;
constexpr auto appear_duration = std::chrono::milliseconds(180);

} // namespace

float density_gap(ListDensity density)
{
    switch (density) {
    case ListDensity::Compact:
        return 2;
    case ListDensity::Comfortable:
        return 8;
    case ListDensity::Standard:
        break;
    }
    return 4;
}

float sidebar_column_width(SidebarColumnState const& state, uint32_t ui_scale)
{
    if (state.hidden)
        return scaled(density_gap(state.density), ui_scale);
    if (state.collapsed)
        return scaled(rail_width, ui_scale);
    float const width = clamp_sidebar_width(state.width_setting);
    return scaled(width > 0 ? width : default_sidebar_width, ui_scale);
}

float top_band_height(TabLayout layout, TabStripPlace place, uint32_t ui_scale)
{
    bool const own_row = layout == TabLayout::Horizontal && place == TabStripPlace::OwnRow;
    return scaled(own_row ? 96 : 48, ui_scale);
}

float pane_area_width(float window_width, float sidebar_column, float preview_room)
{
    return window_width - sidebar_column - preview_room;
}

float split_ratio_at(float x, float window_width, float sidebar_column, float preview_room, uint32_t ui_scale)
{
    float const area = pane_area_width(window_width, sidebar_column, preview_room);
    if (!(area > 0) || !std::isfinite(x))
        return 0.5f;
    float const least = std::min(scaled(smallest_pane, ui_scale) / area, 0.5f);
    return std::clamp((x - sidebar_column) / area, least, 1.0f - least);
}

float usable_ratio(float ratio) { return std::isfinite(ratio) ? std::clamp(ratio, 0.0f, 1.0f) : 0.5f; }

float first_pane_width(float window_width, float sidebar_column, float preview_room, float ratio)
{
    return std::max(0.0f, pane_area_width(window_width, sidebar_column, preview_room) * usable_ratio(ratio));
}

std::optional<float> pane_appear_progress(std::chrono::nanoseconds elapsed)
{
    if (elapsed >= appear_duration)
        return std::nullopt;
    float const t = std::max(0.0f, std::chrono::duration<float>(elapsed) / appear_duration);
    return gui::ease_out_quint(t);
}

} // namespace vumo::app
