#pragma once

// The per-monitor DPI calls of Windows 10, looked up at run time: older systems and Wine lack some
// of them, and a static import of a missing one would stop the program from loading.

#include <windows.h>

namespace vumo::gui {

// Per-monitor v2 where the system has it, else per-monitor, else system-wide awareness. Once per
// process, before the first window; later calls do nothing.
void make_process_dpi_aware();

// The DPI the window is drawn at (96 when the system cannot say).
UINT window_dpi(HWND hwnd);
// The DPI of the monitor nearest to a point of the screen.
UINT point_dpi(POINT point);
// The effective DPI of a monitor; 96 when the system cannot say, so that a monitor of unknown
// DPI counts as unscaled rather than taking the DPI of another screen.
UINT monitor_dpi(HMONITOR monitor);
// GetSystemMetricsForDpi, or GetSystemMetrics scaled from the system DPI.
int system_metric(int index, UINT dpi);

} // namespace vumo::gui
