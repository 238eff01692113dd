#pragma once

// The display monitors as a popup sees them: each monitor's rectangle, its work area (the monitor
// without the taskbar) and its scale factor, and the monitor that holds a point of the screen.
// Everything here is in physical screen pixels. The list is read afresh each time it is needed:
// monitors come and go, and their scale changes while the program runs.

#include <cstdint>
#include <span>
#include <vector>

namespace vumo::gui {

// A rectangle of the screen by its edges; the right and bottom edges are exclusive.
struct ScreenRect {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;

    bool contains(int32_t x, int32_t y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
    friend bool operator==(ScreenRect const&, ScreenRect const&) = default;
};

struct MonitorInfo {
    ScreenRect monitor;
    ScreenRect work;
    // The monitor's effective DPI / 96.
    float scale = 1;

    friend bool operator==(MonitorInfo const&, MonitorInfo const&) = default;
};

// What a popup assumes when the system reports no monitor at all.
MonitorInfo default_monitor();

// Every monitor the system reports, in its order. A monitor whose record cannot be read is left
// out; one whose DPI cannot be read counts as 96 DPI. Defined in monitors_win32.cpp.
std::vector<MonitorInfo> list_monitors();

// The first monitor whose rectangle holds the point; else the only monitor; else the nearest one,
// the earlier of two equally near. An empty list gives default_monitor().
MonitorInfo monitor_at(std::span<MonitorInfo const> monitors, int32_t x, int32_t y);

} // namespace vumo::gui
