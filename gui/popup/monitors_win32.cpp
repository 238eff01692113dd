#include "gui/platform/win32/dpi_win32.h"
#include "gui/popup/monitors.h"

#include <windows.h>

namespace vumo::gui {
namespace {

ScreenRect to_screen_rect(RECT const& r) { return { r.left, r.top, r.right, r.bottom }; }

BOOL CALLBACK add_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM context)
{
    auto& list = *reinterpret_cast<std::vector<MonitorInfo>*>(context);
    MONITORINFO info {};
    info.cbSize = sizeof info;
    // A monitor that cannot be read is left out; the enumeration goes on with the others.
    if (GetMonitorInfoW(monitor, &info))
        list.push_back({ to_screen_rect(info.rcMonitor), to_screen_rect(info.rcWork),
            static_cast<float>(monitor_dpi(monitor)) / 96.0f });
    return TRUE;
}

} // namespace

std::vector<MonitorInfo> list_monitors()
{
    std::vector<MonitorInfo> list;
    EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&list));
    return list;
}

} // namespace vumo::gui
