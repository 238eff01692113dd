#include "gui/popup/monitors.h"

#include <algorithm>

namespace vumo::gui {
namespace {

int64_t const g_axis_cap = int64_t { 1 } << 31;

// How far a point lies outside a rectangle along one axis: 0 inside, and 1 just past the
// exclusive far edge.
int64_t outside_by(int32_t low, int32_t high, int32_t at)
{
    return std::max<int64_t>({ int64_t { low } - at, int64_t { at } - high + 1, 0 });
}

} // namespace

MonitorInfo default_monitor()
{
    ScreenRect const full_hd { 0, 0, 1920, 1080 };
    return { full_hd, full_hd, 1.0f };
}

MonitorInfo monitor_at(std::span<MonitorInfo const> monitors, int32_t x, int32_t y)
{
    if (monitors.empty())
        return default_monitor();
    for (auto const& m : monitors) {
        if (m.monitor.contains(x, y))
            return m;
    }
    // A point beside the only monitor (say, a window dragged partly off screen) still belongs to it.
    if (monitors.size() == 1)
        return monitors.front();

    // Each axis is capped at 2^31 so that the sum of the two squares fits in 64 bits even for
    // rectangles at the far ends of the coordinate range; no real screen is that far apart.
    auto distance = [&](MonitorInfo const& m) {
        auto const dx = static_cast<uint64_t>(std::min(outside_by(m.monitor.x0, m.monitor.x1, x), g_axis_cap));
        auto const dy = static_cast<uint64_t>(std::min(outside_by(m.monitor.y0, m.monitor.y1, y), g_axis_cap));
        return dx * dx + dy * dy;
    };
    MonitorInfo const* nearest = &monitors.front();
    uint64_t best = distance(*nearest);
    for (auto const& m : monitors.subspan(1)) {
        uint64_t const d = distance(m);
        if (d < best) {
            best = d;
            nearest = &m;
        }
    }
    return *nearest;
}

} // namespace vumo::gui
