// A popup view in a real window under the Win32 platform (needs a display: Xvfb under Wine): owned
// by its parent, never activated, shown where its content placed it, following a rectangle, and
// gone once its owner no longer wants it.

#include "ui/win_popup.h"

#include "gui/element/div.h"
#include "gui/platform/win32/native_window.h"
#include "gui/platform/win32/win32_platform.h"
#include "gui/test/win32_test_platform.h"
#include "gui/text/fixed_text_system.h"
#include "platform/environment.h"
#include "ui/popup.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <memory>

namespace vumo::ui {
namespace {

using namespace std::chrono_literals;

class Win32PopupView : public gui::test::Win32AppTest {
protected:
    void SetUp() override
    {
        gui::test::Win32AppTest::SetUp();
        if (!app)
            return;
        gui::WindowOptions parent_options;
        parent_options.viewport = { 480, 320 };
        parent_options.title = "parent";
        parent_options.custom_titlebar = false;
        auto id = app->open_window(parent_options, [](gui::Window&, gui::App&) {
            return gui::into_any_element(gui::div().size_full().bg(gui::rgb(0xE0E0E0)));
        });
        ASSERT_TRUE(id) << id.error().to_string();
        parent_id = *id;
        platform->run_once(*app, 0ms);
    }

    gui::WindowId parent_id;
};

TEST_F(Win32PopupView, ShowsAnOwnedWindowWhereItsContentWentFollowsARectangleAndCloses)
{
    gui::ScreenRect const client = platform->window(parent_id)->client_rect();
    gui::PointAnchor const anchor { client.x0 + 40, client.y0 + 40 };
    bool open = true;
    auto content = [&open](float, gui::Window&, gui::App&) -> std::optional<gui::AnyElement> {
        if (!open)
            return std::nullopt;
        return gui::into_any_element(gui::div().w(gui::px(200)).h(gui::px(120)).bg(gui::rgb(0xFFFFFF)));
    };
    auto const handle = open_popup(parent_id, anchor, nullptr, content, {}, RefreshParent::No, *app);
    // Opened from outside the loop: it must look at the new window.
    platform->wake();
    ASSERT_TRUE(handle && handle->window);
    gui::NativeWindow* const native = platform->window(*handle->window);
    ASSERT_TRUE(native);
    HWND const hwnd = native->hwnd();
    auto shown_where_placed
        = [&] { return IsWindowVisible(hwnd) && handle->window_rect && native->screen_rect() == *handle->window_rect; };
    ASSERT_TRUE(run_until(shown_where_placed));

    float const s = handle->monitor.scale;
    ASSERT_TRUE(handle->placed);
    EXPECT_EQ(handle->placed->x0, anchor.x);
    EXPECT_EQ(handle->placed->y0, anchor.y);
    EXPECT_EQ(handle->placed->x1 - handle->placed->x0, gui::ceil_to_pixels(200 * s));
    EXPECT_EQ(GetWindow(hwnd, GW_OWNER), platform->window(parent_id)->hwnd());
    EXPECT_TRUE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
    EXPECT_NE(GetActiveWindow(), hwnd);
    EXPECT_EQ(native->content_region(), gui::popup_content_region(*handle->placed, *handle->window_rect, s));

    // A dragged ghost's rectangle: the window follows it and keeps its size.
    RECT before {};
    GetWindowRect(hwnd, &before);
    gui::ScreenRect const follow { anchor.x + 60, anchor.y + 30, anchor.x + 100, anchor.y + 60 };
    move_popup_to_rect(handle, follow, *app);
    ASSERT_TRUE(run_until([&] { return shown_where_placed() && native->screen_rect().x0 == before.left + 60; }));
    RECT after {};
    GetWindowRect(hwnd, &after);
    EXPECT_EQ(after.top, before.top + 30);
    EXPECT_EQ(after.right - after.left, before.right - before.left);

    open = false;
    native->window().refresh();
    platform->wake();
    EXPECT_TRUE(run_until([&] { return !IsWindow(hwnd) && !platform->window(*handle->window); }));
}

} // namespace
} // namespace vumo::ui
