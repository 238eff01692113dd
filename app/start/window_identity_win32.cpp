#include "app/start/window_identity.h"
#include "platform/error.h"
#include "platform/log.h"
#include "platform/windows/app_id.h"

#include <windows.h>

namespace vumo::app {
namespace {

LRESULT CALLBACK on_window_event(int code, WPARAM wparam, LPARAM lparam)
{
    if (code == HCBT_DESTROYWND)
        windows::clear_window_app_id(reinterpret_cast<HWND>(wparam));
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

} // namespace

bool clear_identity_when_windows_end()
{
    if (SetWindowsHookExW(WH_CBT, on_window_event, nullptr, GetCurrentThreadId()))
        return true;
    VUMO_LOG_WARN("vumo_platform::windows::app_id", "windows keep their taskbar identity when they end: {}",
        Error::from_win32(GetLastError(), "SetWindowsHookExW"));
    return false;
}

} // namespace vumo::app
