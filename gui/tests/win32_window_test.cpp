// A window on screen under the Win32 platform, driven through the real message path: messages are
// posted to the window and the platform's loop dispatches them. Needs a display (Xvfb under Wine);
// skipped without one. (Under Wine without a window manager, hiding a window waits two seconds
// for the X server: each window test takes that long to close.)

#include "gui/element/div.h"
#include "gui/element/uniform_list.h"
#include "gui/exec/executor.h"
#include "gui/platform/win32/native_window.h"
#include "gui/platform/win32/win32_platform.h"
#include "gui/test/win32_test_platform.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace vumo::gui {
namespace {

using namespace std::chrono_literals;

Task<void> wait_then(Duration delay, bool& done)
{
    auto wait = timer(delay);
    co_await wait;
    done = true;
}

TEST(Win32Loop, WakesForOtherThreadsAndForTimers)
{
    auto owned = test::create_test_win32_platform();
    ASSERT_TRUE(owned) << owned.error().to_string();
    Win32Platform& platform = **owned;
    App app(std::move(*owned));

    // Posted from another thread while the loop sleeps with no deadline.
    std::atomic<bool> ran = false;
    UiPoster const poster = app.executor().poster();
    std::thread sender([&] {
        std::this_thread::sleep_for(50ms);
        (void)poster.post([&](App&) { ran = true; });
    });
    EXPECT_TRUE(platform.run_until(
        app, [&] { return ran.load(); }, 5s));
    sender.join();

    // A timer wakes the loop by itself, not before its deadline.
    bool fired = false;
    auto const start = std::chrono::steady_clock::now();
    auto task = app.executor().spawn(wait_then(80ms, fired));
    EXPECT_TRUE(platform.run_until(
        app, [&] { return fired; }, 5s));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 80ms);
}

// A window with a caption row (drag area and three buttons) over a long list in a focusable pane.
class Win32Window : public test::Win32AppTest {
protected:
    void SetUp() override
    {
        test::Win32AppTest::SetUp();
        if (!app)
            return;
        WindowOptions options;
        options.viewport = { 640, 400 };
        options.title = "test";
        native = open_window(options, [this](Window&, App&) { return render(); });
        ASSERT_TRUE(native);
        hwnd = native->hwnd();
        native->window().focus(pane);
        settle();
    }

    void TearDown() override
    {
        if (native)
            platform->close_window(native->id());
        test::Win32AppTest::TearDown();
    }

    AnyElement render()
    {
        auto caption_button = [](char const* id, WindowControl control) {
            return div().id(id).w(px(46)).h_full().window_control_area(control).hover(
                [](StyleBuilder& s) { s.bg(rgb(0xDDDDDD)); });
        };
        return into_any_element(
            div()
                .size_full()
                .flex_col()
                .child(div()
                           .id("caption")
                           .h(px(32))
                           .flex()
                           .window_control_area(WindowControl::Drag)
                           .child(div().flex_1())
                           .child(caption_button("min", WindowControl::Minimize))
                           .child(caption_button("max", WindowControl::Maximize))
                           .child(caption_button("close", WindowControl::Close)))
                .child(div()
                           .id("pane")
                           .flex_1()
                           .min_h(px(0))
                           .flex_col()
                           .track_focus(pane)
                           .on_key_down([this](KeyDownEvent const& e, DispatchControl&, Window&, App&) {
                               log.push_back("key " + e.keystroke.canonical());
                           })
                           .on_text_input([this](std::string_view text, Window&, App&) {
                               log.push_back("text " + std::string(text));
                           })
                           .child(uniform_list("rows", 1000,
                               [this](size_t begin, size_t end, Window&, App&) {
                                   std::vector<AnyElement> rows;
                                   for (size_t i = begin; i < end; ++i)
                                       rows.push_back(into_any_element(
                                           div()
                                               .id({ "row", i })
                                               .h(px(20))
                                               .on_click([this, i](ClickEvent const& e, Window&, App&) {
                                                   log.push_back("click " + std::to_string(i) + " x"
                                                       + std::to_string(e.click_count()));
                                               })
                                               .on_mouse_down(
                                                   MouseButton::Back, [this](MouseDownEvent const&, Window&, App&) {
                                                       log.push_back("back");
                                                   })));
                                   return rows;
                               })
                                      .track_scroll(scroll)
                                      .flex_1())));
    }

    // Runs the loop until the log holds `count` lines (or a second passes).
    void wait_for_log(size_t count)
    {
        (void)platform->run_until(
            *app, [&] { return log.size() >= count; }, 2s);
    }
    POINT to_screen(int x, int y) const
    {
        POINT p { x, y };
        ClientToScreen(hwnd, &p);
        return p;
    }
    LRESULT hit_test(int x, int y) const
    {
        POINT const p = to_screen(x, y);
        return SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
    }
    void post_client(UINT message, WPARAM wparam, int x, int y)
    {
        PostMessageW(hwnd, message, wparam, MAKELPARAM(x, y));
    }

    NativeWindow* native = nullptr;
    HWND hwnd = nullptr;
    FocusHandle pane;
    ScrollHandle scroll;
    std::vector<std::string> log;
};

TEST_F(Win32Window, CaptionAnswersHitTests)
{
    ASSERT_EQ(native->scale_factor(), 1.0f);
    RECT client {};
    GetClientRect(hwnd, &client);
    ASSERT_EQ(client.right, 640);
    ASSERT_EQ(client.bottom, 400);
    EXPECT_EQ(hit_test(200, 20), HTCAPTION);
    EXPECT_EQ(hit_test(200, 2), HTTOP);
    EXPECT_EQ(hit_test(640 - 3 * 46 + 10, 20), HTMINBUTTON);
    EXPECT_EQ(hit_test(640 - 2 * 46 + 10, 20), HTMAXBUTTON);
    EXPECT_EQ(hit_test(640 - 10, 20), HTCLOSE);
    EXPECT_EQ(hit_test(200, 200), HTCLIENT);
}

TEST_F(Win32Window, ClicksCountAndTheMouseIsCapturedWhileHeld)
{
    // Row 3 lies at y 32 + 3 * 20 + 10.
    int const x = 100;
    int const y = 32 + 3 * 20 + 10;
    post_client(WM_MOUSEMOVE, 0, x, y);
    post_client(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    settle();
    EXPECT_EQ(GetCapture(), hwnd);
    post_client(WM_LBUTTONUP, 0, x, y);
    post_client(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    post_client(WM_LBUTTONUP, 0, x, y);
    wait_for_log(2);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string> { "click 3 x1", "click 3 x2" }));

    // Another window takes the mouse while the button is held: the release clicks nothing.
    log.clear();
    post_client(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    settle();
    ASSERT_EQ(GetCapture(), hwnd);
    HWND const other = CreateWindowExW(
        0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(other);
    SetCapture(other);
    ReleaseCapture();
    DestroyWindow(other);
    post_client(WM_LBUTTONUP, 0, x, y);
    settle();
    (void)platform->run_until(
        *app, [] { return false; }, 100ms);
    EXPECT_TRUE(log.empty());

    // The first side button is Back.
    log.clear();
    post_client(WM_XBUTTONDOWN, MAKEWPARAM(MK_XBUTTON1, XBUTTON1), x, y);
    post_client(WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON1), x, y);
    wait_for_log(1);
    EXPECT_EQ(log, (std::vector<std::string> { "back" }));
}

TEST_F(Win32Window, WheelScrollsTheListUnderThePointer)
{
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    POINT const p = to_screen(100, 200);
    PostMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(100, 200));
    PostMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-2 * WHEEL_DELTA)), MAKELPARAM(p.x, p.y));
    (void)platform->run_until(
        *app, [&] { return scroll.offset().y < 0; }, 2s);
    EXPECT_LT(scroll.offset().y, 0);
    // Drawn again at once: the frame on screen holds the rows scrolled into view, not the first.
    EXPECT_FALSE(native->window().is_dirty());
    std::optional<uint64_t> first_row;
    for (auto const& [id, record] : native->window().elements())
        if (record.id.name == "row" && record.id.index && record.bounds.bottom() > 32)
            first_row = std::min(first_row.value_or(*record.id.index), *record.id.index);
    ASSERT_TRUE(first_row);
    EXPECT_GT(*first_row, 0u);
}

TEST_F(Win32Window, KeysAndTypedText)
{
    post_client(WM_KEYDOWN, VK_DOWN, 0, 0);
    PostMessageW(hwnd, WM_CHAR, L'x', 0);
    // A character beyond the first plane arrives as two units.
    PostMessageW(hwnd, WM_CHAR, 0xD83D, 0);
    PostMessageW(hwnd, WM_CHAR, 0xDE00, 0);
    // Control characters are keys, not text.
    PostMessageW(hwnd, WM_CHAR, L'\r', 0);
    wait_for_log(3);
    EXPECT_EQ(log, (std::vector<std::string> { "key down", "text x", "text \xF0\x9F\x98\x80" }));
}

TEST_F(Win32Window, FollowsTheDpiOfItsMonitor)
{
    RECT rect {};
    GetWindowRect(hwnd, &rect);
    RECT suggested { rect.left, rect.top, rect.left + (rect.right - rect.left) * 3 / 2,
        rect.top + (rect.bottom - rect.top) * 3 / 2 };
    SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(native->scale_factor(), 1.5f);
    EXPECT_EQ(native->window().scale_factor(), 1.5f);
    RECT client {};
    GetClientRect(hwnd, &client);
    EXPECT_FLOAT_EQ(native->window().viewport_size().width, static_cast<float>(client.right) / 1.5f);
}

// The App closes its windows before anything they refer to goes, even those closed and not yet
// dropped by the loop.
TEST_F(Win32Window, GoesWithItsApp)
{
    platform->close_window(native->id());
    WindowOptions options;
    options.viewport = { 200, 100 };
    auto second = app->open_window(options, [this](Window&, App&) { return render(); });
    ASSERT_TRUE(second.has_value());
    HWND const open = platform->window(*second)->hwnd();
    native = nullptr;
    app.reset();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(IsWindow(open));
}

} // namespace
} // namespace vumo::gui
