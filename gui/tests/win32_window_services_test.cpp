// Window services of windows on screen under the Win32 platform: bringing a window to the front,
// full screen and back, the system's settings notice, and a message from another process reaching
// the application's hook. Needs a display (Xvfb under Wine); skipped without one.

#include "gui/element/div.h"
#include "gui/platform/win32/native_window.h"
#include "gui/platform/win32/system_look.h"
#include "gui/platform/win32/win32_platform.h"
#include "gui/test/win32_test_platform.h"
#include "gui/tests/helper_process.h"
#include "gui/text/fixed_text_system.h"
#include "platform/environment.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace vumo::gui {
namespace {

using namespace std::chrono_literals;

class Win32WindowServices : public test::Win32AppTest {
protected:
    void SetUp() override
    {
        test::Win32AppTest::SetUp();
        if (!app)
            return;
    }

    void TearDown() override
    {
        for (NativeWindow* window : windows)
            platform->close_window(window->id());
        app.reset();
    }

    NativeWindow* open(std::string title)
    {
        WindowOptions options;
        options.viewport = { 480, 320 };
        options.title = std::move(title);
        auto id = app->open_window(options, [](Window&, App&) { return into_any_element(div().size_full()); });
        EXPECT_TRUE(id.has_value());
        if (!id)
            return nullptr;
        windows.push_back(platform->window(*id));
        settle();
        return windows.back();
    }

    std::vector<NativeWindow*> windows;
};

TEST_F(Win32WindowServices, ActivateBringsTheWindowToTheFront)
{
    NativeWindow* first = open("first");
    NativeWindow* second = open("second");
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(run_until([&] { return GetForegroundWindow() == second->hwnd(); }));
    EXPECT_TRUE(second->window().is_active());
    EXPECT_FALSE(first->window().is_active());
    std::vector<std::string> heard;
    auto const watch
        = first->window().observe_activation([&](Window& w, App&) { heard.push_back(w.is_active() ? "on" : "off"); });

    first->window().activate();
    EXPECT_TRUE(run_until([&] { return GetForegroundWindow() == first->hwnd(); }));
    EXPECT_TRUE(first->window().is_active());
    EXPECT_FALSE(second->window().is_active());
    EXPECT_EQ(heard, (std::vector<std::string> { "on" }));

    // A minimised window comes back.
    second->window().activate();
    ASSERT_TRUE(run_until([&] { return GetForegroundWindow() == second->hwnd(); }));
    ShowWindow(first->hwnd(), SW_MINIMIZE);
    ASSERT_TRUE(run_until([&] { return IsIconic(first->hwnd()) != FALSE; }));
    first->window().activate();
    EXPECT_TRUE(run_until([&] { return GetForegroundWindow() == first->hwnd() && !IsIconic(first->hwnd()); }));
}

TEST_F(Win32WindowServices, FullScreenCoversTheMonitorAndRestoresTheWindow)
{
    NativeWindow* native = open("full");
    ASSERT_TRUE(native);
    Window& window = native->window();
    RECT before {};
    GetWindowRect(native->hwnd(), &before);
    int bounds_notices = 0;
    auto const watch = window.observe_bounds([&](Window&, App&) { ++bounds_notices; });

    window.toggle_fullscreen();
    settle();
    MONITORINFO monitor {};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(native->hwnd(), MONITOR_DEFAULTTONEAREST), &monitor);
    RECT full {};
    GetWindowRect(native->hwnd(), &full);
    EXPECT_TRUE(window.is_fullscreen());
    EXPECT_TRUE(EqualRect(&full, &monitor.rcMonitor));
    EXPECT_EQ(window.bounds_on_screen(),
        (ScreenRect {
            monitor.rcMonitor.left, monitor.rcMonitor.top, monitor.rcMonitor.right, monitor.rcMonitor.bottom }));
    // No frame: the client area is the whole monitor.
    EXPECT_EQ(window.viewport_size(),
        (Size { static_cast<float>(monitor.rcMonitor.right - monitor.rcMonitor.left) / native->scale_factor(),
            static_cast<float>(monitor.rcMonitor.bottom - monitor.rcMonitor.top) / native->scale_factor() }));
    EXPECT_GE(bounds_notices, 1);

    window.toggle_fullscreen();
    settle();
    RECT after {};
    GetWindowRect(native->hwnd(), &after);
    EXPECT_FALSE(window.is_fullscreen());
    EXPECT_TRUE(EqualRect(&after, &before));
    EXPECT_EQ(window.viewport_size(), (Size { 480, 320 }));
    EXPECT_NE(GetWindowLongW(native->hwnd(), GWL_STYLE) & WS_THICKFRAME, 0);
}

TEST_F(Win32WindowServices, SettingsNoticeReachesObservers)
{
    NativeWindow* native = open("settings");
    ASSERT_TRUE(native);
    int notices = 0;
    auto const watch = native->window().observe_system_settings([&](Window&, App&) { ++notices; });
    SendMessageW(native->hwnd(), WM_SETTINGCHANGE, SPI_SETCLIENTAREAANIMATION, 0);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(native->window().system_settings(), read_system_settings());
    EXPECT_EQ(native->window().system_settings().double_click_ms, GetDoubleClickTime());
    EXPECT_EQ(native->window().appearance(), read_appearance());
    // The registry keeps the accent as alpha, blue, green, red from the high byte down.
    EXPECT_EQ(accent_from_abgr(0xFFD47800u), 0x0078D4u);
}

// Runs the helper against the window while the loop runs; its exit code, or none when it had to
// be stopped.
std::optional<DWORD> run_helper(Win32Platform& platform, App& app, HWND hwnd, ULONG_PTR tag, std::wstring text)
{
    return test::run_helper_process(platform, app, L"gui_copy_data_helper.exe",
        std::to_wstring(reinterpret_cast<uintptr_t>(hwnd)) + L" " + std::to_wstring(tag) + L" \"" + text + L"\"");
}

TEST_F(Win32WindowServices, CopyDataFromAnotherProcessReachesTheHook)
{
    NativeWindow* native = open("hooked");
    ASSERT_TRUE(native);
    ULONG_PTR const tag = 0x5655;
    std::vector<std::string> received;
    auto const hook = native->window().add_message_hook(
        [&](NativeMessage const& message, App&) -> std::optional<intptr_t> {
            if (message.message != WM_COPYDATA)
                return std::nullopt;
            auto const* data = reinterpret_cast<COPYDATASTRUCT const*>(message.lparam);
            if (data->dwData != tag)
                return std::nullopt;
            received.push_back(
                to_utf8(std::wstring_view(static_cast<wchar_t const*>(data->lpData), data->cbData / sizeof(wchar_t))));
            return 7;
        });

    EXPECT_EQ(run_helper(*platform, *app, native->hwnd(), tag, L"open C:\\Users\\\u00e9t\u00e9"), 7u);
    // Another program's message with a tag the hook does not know goes on to the system: not taken.
    EXPECT_EQ(run_helper(*platform, *app, native->hwnd(), tag + 1, L"other"), 0u);
    EXPECT_EQ(received, (std::vector<std::string> { "open C:\\Users\\\xc3\xa9t\xc3\xa9" }));
}

} // namespace
} // namespace vumo::gui
