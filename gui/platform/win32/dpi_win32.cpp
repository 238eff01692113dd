#include "gui/platform/win32/dpi_win32.h"

#include "platform/handle.h"
#include "platform/log.h"
#include "platform/system_dll.h"

#include <mutex>

namespace vumo::gui {
namespace {

using SetProcessDpiAwarenessContextFn = BOOL(WINAPI*)(HANDLE);
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);
using SetProcessDpiAwarenessFn = HRESULT(WINAPI*)(int);
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

// DPI_AWARENESS_CONTEXT values, which are pseudo-handles.
HANDLE const g_per_monitor_v2 = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4));
HANDLE const g_per_monitor = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-3));
int const g_process_per_monitor_dpi_aware = 2; // PROCESS_PER_MONITOR_DPI_AWARE
int const g_mdt_effective_dpi = 0;

struct Api {
    SetProcessDpiAwarenessContextFn set_context = nullptr;
    GetDpiForWindowFn dpi_for_window = nullptr;
    GetSystemMetricsForDpiFn metrics_for_dpi = nullptr;
    SetProcessDpiAwarenessFn set_awareness = nullptr;
    GetDpiForMonitorFn dpi_for_monitor = nullptr;
};

template<class F> F lookup(std::string_view dll, char const* name)
{
    return reinterpret_cast<F>(system_dll_function(dll, name));
}

Api const& api()
{
    static Api const s_api = [] {
        Api a;
        a.set_context = lookup<SetProcessDpiAwarenessContextFn>("user32.dll", "SetProcessDpiAwarenessContext");
        a.dpi_for_window = lookup<GetDpiForWindowFn>("user32.dll", "GetDpiForWindow");
        a.metrics_for_dpi = lookup<GetSystemMetricsForDpiFn>("user32.dll", "GetSystemMetricsForDpi");
        a.set_awareness = lookup<SetProcessDpiAwarenessFn>("shcore.dll", "SetProcessDpiAwareness");
        a.dpi_for_monitor = lookup<GetDpiForMonitorFn>("shcore.dll", "GetDpiForMonitor");
        return a;
    }();
    return s_api;
}

UINT system_dpi()
{
    ScopedWindowDc const screen(nullptr);
    int const dpi = screen ? GetDeviceCaps(screen.get(), LOGPIXELSX) : 96;
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

} // namespace

void make_process_dpi_aware()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        auto const& a = api();
        if (a.set_context && (a.set_context(g_per_monitor_v2) || a.set_context(g_per_monitor)))
            return;
        // Wine 8 refuses per-monitor v2 (ERROR_INVALID_PARAMETER); per-monitor awareness through
        // shcore still gives WM_DPICHANGED.
        if (a.set_awareness && SUCCEEDED(a.set_awareness(g_process_per_monitor_dpi_aware)))
            return;
        if (!SetProcessDPIAware())
            VUMO_LOG_WARN("vumo_gui::win32", "the process could not be made DPI aware");
    });
}

UINT window_dpi(HWND hwnd)
{
    if (auto const get = api().dpi_for_window) {
        UINT const dpi = get(hwnd);
        if (dpi > 0)
            return dpi;
    }
    return system_dpi();
}

UINT point_dpi(POINT point)
{
    if (auto const get = api().dpi_for_monitor) {
        UINT x = 0;
        UINT y = 0;
        HMONITOR const monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
        if (monitor && SUCCEEDED(get(monitor, g_mdt_effective_dpi, &x, &y)) && x > 0)
            return x;
    }
    return system_dpi();
}

UINT monitor_dpi(HMONITOR monitor)
{
    UINT x = 96;
    UINT y = 96;
    if (auto const get = api().dpi_for_monitor; get && SUCCEEDED(get(monitor, g_mdt_effective_dpi, &x, &y)) && x > 0)
        return x;
    return 96;
}

int system_metric(int index, UINT dpi)
{
    if (auto const get = api().metrics_for_dpi)
        return get(index, dpi);
    return MulDiv(GetSystemMetrics(index), static_cast<int>(dpi), static_cast<int>(system_dpi()));
}

} // namespace vumo::gui
