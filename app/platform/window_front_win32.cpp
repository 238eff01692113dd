#include "app/platform/window_front.h"

#include "gui/window/window.h"
#include "platform/error.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "platform/utf.h"

#include <windows.h>

#include <thread>

namespace vumo::app {

namespace {

constexpr std::string_view log_target = "vumo_app::platform::windows";

class Win32Foreground final : public ForegroundControl {
public:
    explicit Win32Foreground(HWND window)
        : m_window(window)
    {
    }

    bool is_minimised() override { return IsIconic(m_window); }
    void restore() override { ShowWindowAsync(m_window, SW_RESTORE); }
    bool in_front() override { return GetForegroundWindow() == m_window; }
    uint32_t foreground_thread() override
    {
        HWND front = GetForegroundWindow();
        return front ? GetWindowThreadProcessId(front, nullptr) : 0;
    }
    uint32_t current_thread() override { return GetCurrentThreadId(); }
    bool attach_input(uint32_t thread, bool attach) override
    {
        return AttachThreadInput(GetCurrentThreadId(), thread, attach);
    }
    void raise() override
    {
        BringWindowToTop(m_window);
        SetForegroundWindow(m_window);
    }
    std::optional<std::string> foreground_class() override
    {
        HWND front = GetForegroundWindow();
        if (!front)
            return std::nullopt;
        wchar_t name[129] = {};
        int const length = GetClassNameW(front, name, 129);
        return to_utf8(std::wstring_view(name, length > 0 ? size_t(length) : 0));
    }
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
    void sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }

private:
    HWND m_window;
};

} // namespace

void bring_window_to_front(gui::Window const& window, bool has_requester, uint32_t requester_thread)
{
    std::optional<uint32_t> requester;
    if (has_requester)
        requester = requester_thread;
    bring_native_window_to_front(window.native_handle(), requester);
}

void bring_native_window_to_front(void* window, std::optional<uint32_t> requester)
{
    auto* const hwnd = static_cast<HWND>(window);
    if (!hwnd)
        return;
    if (requester == 0u)
        requester.reset();
    // The thread is let loose: the steps end on their own within about 1.2 s and nothing waits
    // for their outcome.
    (void)spawn_named_thread("to-front", [hwnd, requester](std::stop_token) {
        Win32Foreground control(hwnd);
        run_to_front(control, requester);
    });
}

bool restore_window_place(void* window, SavedPlace const& place, float scale)
{
    auto* const hwnd = static_cast<HWND>(window);
    RECT frame {};
    RECT client {};
    if (!GetWindowRect(hwnd, &frame) || !GetClientRect(hwnd, &client))
        return false;
    auto const to = frame_for_saved_place({ int32_t(frame.left), int32_t(frame.top), int32_t(frame.right),
                                              int32_t(frame.bottom) },
        { int32_t(client.left), int32_t(client.top), int32_t(client.right), int32_t(client.bottom) }, place, scale);
    if (!SetWindowPos(hwnd, nullptr, to.x, to.y, to.width, to.height, SWP_NOZORDER | SWP_NOACTIVATE)) {
        VUMO_LOG_WARN(log_target, "cannot move the window to its saved place: {}",
            Error::from_win32(GetLastError(), "SetWindowPos"));
        return false;
    }
    return true;
}

} // namespace vumo::app
