// The window services of a Window on screen: activation, its caption text, full screen, the
// system's look and settings, and the message hooks.

#include "gui/platform/win32/native_window.h"
#include "gui/platform/win32/system_look.h"
#include "platform/utf.h"

#include <windows.h>

namespace vumo::gui {

void NativeWindow::activate()
{
    if (!m_hwnd || m_popup)
        return;
    if (IsIconic(m_hwnd))
        ShowWindow(m_hwnd, SW_RESTORE);
    else if (!IsWindowVisible(m_hwnd))
        ShowWindow(m_hwnd, SW_SHOW);
    // The system may keep another program in front (the user works there, and we were not given
    // the right to take the foreground); it then flashes our taskbar button instead.
    SetForegroundWindow(m_hwnd);
}

void NativeWindow::minimize()
{
    if (m_hwnd && !m_popup)
        ShowWindow(m_hwnd, SW_MINIMIZE);
}

void NativeWindow::maximize()
{
    if (m_hwnd && !m_popup)
        ShowWindow(m_hwnd, SW_MAXIMIZE);
}

void NativeWindow::restore()
{
    if (m_hwnd && !m_popup)
        ShowWindow(m_hwnd, SW_RESTORE);
}

void NativeWindow::set_title(std::string const& title)
{
    if (m_hwnd)
        SetWindowTextW(m_hwnd, to_wide_nul(title).c_str());
}

void NativeWindow::set_fullscreen(bool fullscreen)
{
    if (!m_hwnd || m_popup || !m_window || fullscreen == m_fullscreen.has_value())
        return;
    if (fullscreen) {
        SavedPlacement saved;
        saved.style = GetWindowLongW(m_hwnd, GWL_STYLE);
        saved.placement.length = sizeof(saved.placement);
        MONITORINFO monitor {};
        monitor.cbSize = sizeof(monitor);
        if (!GetWindowPlacement(m_hwnd, &saved.placement)
            || !GetMonitorInfoW(MonitorFromWindow(m_hwnd, MONITOR_DEFAULTTONEAREST), &monitor))
            return;
        m_fullscreen = saved;
        m_window->set_fullscreen_state(true);
        // Without a frame and caption, over the whole monitor, the taskbar included.
        SetWindowLongW(m_hwnd, GWL_STYLE, static_cast<LONG>(saved.style & ~WS_OVERLAPPEDWINDOW));
        RECT const& area = monitor.rcMonitor;
        SetWindowPos(m_hwnd, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
            SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    } else {
        SavedPlacement const saved = *m_fullscreen;
        m_fullscreen.reset();
        m_window->set_fullscreen_state(false);
        SetWindowLongW(m_hwnd, GWL_STYLE, static_cast<LONG>(saved.style));
        // The placement brings back the bounds and whether the window was maximised.
        SetWindowPlacement(m_hwnd, &saved.placement);
        SetWindowPos(
            m_hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    }
    m_window->refresh();
}

void NativeWindow::start_services()
{
    read_system_look();
    m_window->set_active(GetActiveWindow() == m_hwnd);
}

void NativeWindow::read_system_look()
{
    if (!m_window)
        return;
    m_window->set_appearance(read_appearance());
    m_window->report_system_settings(read_system_settings());
}

std::optional<LRESULT> NativeWindow::run_message_hooks(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (!m_window)
        return std::nullopt;
    return m_window->run_message_hooks({ hwnd, message, wparam, lparam });
}

} // namespace vumo::gui
