// The window's side as WindowHost: its place on the screen, moves on foreground tasks, and the hit
// testing of a popup's margins.

#include "gui/platform/win32/native_window.h"
#include "gui/platform/win32/win32_platform.h"
#include "gui/popup/popup_hit_test.h"
#include "platform/log.h"

#include <windows.h>

#include <windowsx.h>

#include <vector>

namespace vumo::gui {
namespace {

ScreenRect to_screen_rect(RECT const& r) { return { r.left, r.top, r.right, r.bottom }; }

struct OtherWindows {
    HWND self;
    std::vector<ScreenRect> rects;
};

BOOL CALLBACK add_other_window(HWND hwnd, LPARAM context)
{
    auto& others = *reinterpret_cast<OtherWindows*>(context);
    RECT rect {};
    if (hwnd != others.self && IsWindowVisible(hwnd) && GetWindowRect(hwnd, &rect))
        others.rects.push_back(to_screen_rect(rect));
    return TRUE;
}

void move_window(HWND hwnd, ScreenRect rect)
{
    // Its place among the windows stays the one it has as an owned window; the first move shows it.
    UINT const flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER;
    if (!SetWindowPos(hwnd, nullptr, rect.x0, rect.y0, rect.x1 - rect.x0, rect.y1 - rect.y0, flags))
        VUMO_LOG_DEBUG(
            "vumo_gui::popup", "could not move a popup window: {}", Error::from_win32(GetLastError(), "SetWindowPos"));
}

} // namespace

ScreenRect NativeWindow::screen_rect() const
{
    RECT rect {};
    if (!m_hwnd || !GetWindowRect(m_hwnd, &rect))
        return {};
    return to_screen_rect(rect);
}

ScreenRect NativeWindow::client_rect() const
{
    RECT rect {};
    if (!m_hwnd || !GetClientRect(m_hwnd, &rect))
        return {};
    POINT origin { 0, 0 };
    ClientToScreen(m_hwnd, &origin);
    return { origin.x, origin.y, origin.x + rect.right, origin.y + rect.bottom };
}

bool NativeWindow::is_visible() const { return m_hwnd && IsWindowVisible(m_hwnd); }

void NativeWindow::move_and_show(ScreenRect rect)
{
    // After the current update: the window is looked up again then, and skipped once closed.
    auto move = m_app.spawn([&platform = m_platform, id = id(), rect](AsyncApp) -> Task<void> {
        if (auto* window = platform.window(id); window && window->hwnd())
            move_window(window->hwnd(), rect);
        co_return;
    });
    move.detach();
}

LRESULT NativeWindow::on_popup_hit_test(LPARAM lparam) const
{
    int32_t const x = GET_X_LPARAM(lparam);
    int32_t const y = GET_Y_LPARAM(lparam);
    PopupHitArea const area { screen_rect(), m_content_region, m_hit_test_transparent };
    OtherWindows others { m_hwnd, {} };
    // The other windows matter only where the popup might let the mouse through.
    if (m_hit_test_transparent || m_content_region)
        EnumThreadWindows(GetCurrentThreadId(), add_other_window, reinterpret_cast<LPARAM>(&others));
    return popup_hit_test(area, x, y, others.rects) == PopupHit::Transparent ? HTTRANSPARENT : HTCLIENT;
}

} // namespace vumo::gui
