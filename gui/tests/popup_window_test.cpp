// Popup windows: which of their points take the mouse, popups of the headless test platform, and a
// menu-like popup in a real window under the Win32 platform.

#include "gui/element/div.h"
#include "gui/platform/win32/native_window.h"
#include "gui/platform/win32/win32_platform.h"
#include "gui/popup/placement.h"
#include "gui/popup/popup_hit_test.h"
#include "gui/test/test_app.h"
#include "gui/test/test_screen.h"
#include "gui/test/win32_test_platform.h"
#include "gui/text/fixed_text_system.h"
#include "gui/window/window_host.h"
#include "platform/environment.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace vumo::gui {
namespace {

using namespace std::chrono_literals;

// A menu as a component would build one in a popup window: its content is measured, placed by
// its anchor within the monitor's work area, and the window is moved around it with margins; a
// press beside the content dismisses it, and the popup closes once the menu is no longer open.
struct MenuModel {
    PlacementAnchor anchor;
    MonitorInfo monitor;
    bool open = false;
    std::optional<WindowId> popup;
    std::optional<Bounds> content;
    std::optional<PopupPlacement> placed;
    std::optional<ScreenRect> window_rect;
    int dismissals = 0;
    std::vector<std::string> log;
};

Size const g_menu_size { 240, 160 };

void place_menu(MenuModel& menu, Bounds content, Window& window)
{
    menu.content = content;
    auto const placed = compute_popup_rect(menu.anchor, menu.monitor, std::nullopt, content.size);
    if (!placed || placed == menu.placed)
        return;
    menu.placed = placed;
    float const scale = menu.monitor.scale;
    ScreenRect const rect = popup_window_rect(placed->rect, scale);
    menu.window_rect = rect;
    if (auto* host = window.host()) {
        host->set_content_region(popup_content_region(placed->rect, rect, scale));
        host->move_and_show(rect);
    }
}

AnyElement render_menu(std::shared_ptr<MenuModel> const& menu, Window& window)
{
    if (!menu->open) {
        window.remove();
        return into_any_element(div());
    }
    return into_any_element(
        div()
            .id("popup")
            .size_full()
            .on_any_mouse_down([menu](MouseDownEvent const& e, Window& w, App&) {
                if (menu->content && menu->content->contains(e.position)) {
                    menu->log.push_back("menu press");
                    return;
                }
                menu->log.push_back("dismissed");
                menu->open = false;
                ++menu->dismissals;
                w.refresh();
            })
            .child(div()
                       .absolute()
                       .top(px(g_popup_margins.top))
                       .left(px(g_popup_margins.left))
                       .child(div()
                                  .id("menu")
                                  .w(px(g_menu_size.width))
                                  .h(px(g_menu_size.height))
                                  .rounded(6)
                                  .bg(rgb(0xFFFFFF))
                                  .on_layout([menu](Bounds b, Window& w, App&) { place_menu(*menu, b, w); }))));
}

// Opens the menu's popup over `parent`, on the monitor that holds `probe`.
Result<WindowId> open_menu(App& app, WindowId parent_id, std::shared_ptr<MenuModel> const& menu, ScreenPoint probe)
{
    Window* const parent = app.platform().find_window(parent_id);
    if (!parent || !parent->host())
        return Error::from_kind(ErrorKind::NotFound, "no parent window");
    auto const monitors = app.platform().monitors();
    menu->monitor = monitor_at(monitors, probe.x, probe.y);
    menu->open = true;
    menu->placed.reset();
    ScreenRect const client = parent->host()->client_rect();
    float const scale = parent->scale_factor();
    WindowOptions options;
    options.kind = WindowKind::Popup;
    options.parent = parent_id;
    options.show = false;
    options.background = WindowBackground::Transparent;
    options.bounds = popup_initial_bounds(
        menu->monitor, { static_cast<float>(client.x0) / scale, static_cast<float>(client.y0) / scale }, scale);
    auto id = app.open_window(options, [menu](Window& w, App&) { return render_menu(menu, w); });
    if (id)
        menu->popup = *id;
    return id;
}

// The parent: a press anywhere closes the menu, as the owner of a menu does.
AnyElement render_parent(std::shared_ptr<MenuModel> const& menu)
{
    return into_any_element(
        div()
            .id("parent")
            .size_full()
            .bg(rgb(0xE0E0E0))
            .on_any_mouse_down([menu](MouseDownEvent const&, Window&, App& app) {
                menu->log.push_back("parent press");
                if (!menu->open)
                    return;
                menu->open = false;
                if (Window* popup = menu->popup ? app.platform().find_window(*menu->popup) : nullptr)
                    popup->refresh();
            }));
}

TEST(PopupHitTest, MarginsLetTheMouseThroughOnlyOverAnotherWindow)
{
    // A popup at (100, 100)-(400, 300) with content from (28, 20) to (272, 144) inside it, half
    // over its parent window (0, 0)-(250, 600).
    ScreenRect const window { 100, 100, 400, 300 };
    ScreenRect const content { 28, 20, 272, 144 };
    std::vector<ScreenRect> const parent { { 0, 0, 250, 600 } };
    std::vector<ScreenRect> const none;
    struct {
        char const* name;
        PopupHitArea area;
        int32_t x;
        int32_t y;
        std::vector<ScreenRect> const& others;
        PopupHit expected;
    } const cases[] = {
        { "content over the parent", { window, content, false }, 200, 150, parent, PopupHit::Client },
        { "content's top-left pixel", { window, content, false }, 128, 120, parent, PopupHit::Client },
        { "left margin over the parent", { window, content, false }, 110, 150, parent, PopupHit::Transparent },
        { "right edge of the content is outside", { window, content, false }, 372, 150, parent, PopupHit::Client },
        { "bottom margin over the parent", { window, content, false }, 200, 244, parent, PopupHit::Transparent },
        { "margin over nothing of the program", { window, content, false }, 390, 150, parent, PopupHit::Client },
        { "margin with no other window", { window, content, false }, 110, 150, none, PopupHit::Client },
        { "no region: all of it takes the mouse", { window, std::nullopt, false }, 110, 150, parent, PopupHit::Client },
        { "transparent, even over its content", { window, content, true }, 200, 150, parent, PopupHit::Transparent },
        { "transparent over nothing of the program", { window, std::nullopt, true }, 390, 150, parent,
            PopupHit::Client },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(popup_hit_test(c.area, c.x, c.y, c.others), c.expected);
    }
}

// ---- The same menu on the test platform's made-up screen

TEST(TestScreenPopup, MenuPlacedPastItsParentLetsClicksThroughItsMarginsAndClosesOnAClickOutside)
{
    test::TestApp app;
    auto& platform = app.test_platform();
    // At 150 % the margins are 42, 30, 42 and 54 pixels (left, top, right, bottom).
    MonitorInfo const monitor { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 }, 1.5f };
    platform.set_monitors({ monitor });
    auto menu = std::make_shared<MenuModel>();
    WindowOptions parent_options;
    parent_options.bounds = Bounds { { 100, 100 }, { 480, 320 } };
    auto parent_id = app.open_window(parent_options, [menu](Window&, App&) { return render_parent(menu); });
    ASSERT_TRUE(parent_id);
    app.run_until_parked();
    ScreenRect const client = platform.screen_window(*parent_id)->client_rect();
    ASSERT_EQ(client, (ScreenRect { 150, 150, 870, 630 }));

    auto open = [&] {
        menu->anchor = PointAnchor { client.x1 - 20, client.y0 + 60 };
        auto id = open_menu(app, *parent_id, menu, { client.x1 - 20, client.y0 + 60 });
        EXPECT_TRUE(id);
        EXPECT_FALSE(platform.screen_window(*id)->is_visible()) << "opened hidden";
        app.run_until_parked();
        return *id;
    };
    WindowId const popup_id = open();
    test::ScreenWindow* popup = platform.screen_window(popup_id);
    ASSERT_TRUE(menu->placed);
    // 240 × 160 logical pixels at the anchor, reaching past the parent's right edge (870).
    EXPECT_EQ(menu->placed->rect, (ScreenRect { 850, 210, 1210, 450 }));
    EXPECT_TRUE(popup->is_visible());
    EXPECT_EQ(popup->move_count(), 1u);
    EXPECT_EQ(popup->screen_rect(), (ScreenRect { 808, 180, 1252, 504 }));
    EXPECT_EQ(popup->window().viewport_size(), (Size { 296, 216 }));
    EXPECT_EQ(popup->content_region(), (ScreenRect { 42, 30, 402, 270 }));

    struct {
        char const* name;
        int32_t x;
        int32_t y;
        std::optional<WindowId> expected;
    } const cases[] = {
        { "the content", 1000, 300, popup_id },
        { "the left margin over the parent", 840, 300, *parent_id },
        { "the top margin over the parent", 860, 200, *parent_id },
        { "the right margin over nothing", 1230, 300, popup_id },
        { "the parent beside the popup", 300, 300, *parent_id },
        { "nothing at all", 1500, 900, std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform.window_at(c.x, c.y), c.expected);
    }

    EXPECT_EQ(platform.simulate_screen_click(app, 1000, 300), popup_id);
    EXPECT_EQ(menu->log, (std::vector<std::string> { "menu press" }));
    EXPECT_EQ(platform.screen_window(popup_id), popup);

    // A click on the parent beside the menu closes it.
    EXPECT_EQ(platform.simulate_screen_click(app, 300, 300), *parent_id);
    EXPECT_FALSE(platform.screen_window(popup_id));
    EXPECT_EQ(menu->log, (std::vector<std::string> { "menu press", "parent press" }));

    // So does a click in the margin where nothing lies beneath.
    menu->log.clear();
    WindowId const second = open();
    EXPECT_EQ(platform.simulate_screen_click(app, 1230, 300), second);
    EXPECT_FALSE(platform.screen_window(second));
    EXPECT_EQ(menu->log, (std::vector<std::string> { "dismissed" }));

    // A menu given up before its first frame closes without ever being placed or shown.
    auto third = open_menu(app, *parent_id, menu, { client.x1 - 20, client.y0 + 60 });
    ASSERT_TRUE(third);
    menu->open = false;
    app.run_until_parked();
    EXPECT_FALSE(platform.screen_window(*third));
    EXPECT_FALSE(menu->placed);

    // A popup goes with its parent.
    WindowId const fourth = open();
    platform.close_window(*parent_id);
    EXPECT_FALSE(platform.screen_window(fourth));
    EXPECT_TRUE(platform.windows().empty());
}

TEST(TestScreenPopup, APopupNeedsAnOpenParent)
{
    test::TestApp app;
    WindowOptions options;
    options.kind = WindowKind::Popup;
    EXPECT_FALSE(app.open_window(options, [](Window&, App&) { return into_any_element(div()); }));
    options.parent = WindowId {};
    EXPECT_FALSE(app.open_window(options, [](Window&, App&) { return into_any_element(div()); }));
}

// ---- A real popup window under the Win32 platform (needs a display: Xvfb under Wine)

class Win32Popup : public test::Win32AppTest {
protected:
    void SetUp() override
    {
        test::Win32AppTest::SetUp();
        if (!app)
            return;
        WindowOptions parent_options;
        parent_options.viewport = { 480, 320 };
        parent_options.title = "parent";
        parent_options.custom_titlebar = false;
        auto id = app->open_window(parent_options, [this](Window&, App&) { return render_parent(menu); });
        ASSERT_TRUE(id) << id.error().to_string();
        parent_id = *id;
        parent = platform->window(parent_id)->hwnd();
        platform->run_once(*app, 0ms);
    }

    // Moves the parent so that its window's top-left corner is at (x, y).
    void move_parent(int32_t x, int32_t y)
    {
        SetWindowPos(parent, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        platform->run_once(*app, 0ms);
    }

    ScreenRect parent_client() const { return platform->window(parent_id)->client_rect(); }

    // Opens the menu at a point and waits until its window is shown where the menu placed it.
    HWND open_menu_at(PointAnchor anchor)
    {
        menu->anchor = anchor;
        auto id = open_menu(*app, parent_id, menu, anchor_probe_point(anchor));
        // Opened from outside the loop: it must look at the new window.
        platform->wake();
        EXPECT_TRUE(id) << (id ? "" : id.error().to_string());
        if (!id)
            return nullptr;
        NativeWindow* const native = platform->window(*id);
        HWND const hwnd = native->hwnd();
        EXPECT_TRUE(run_until(
            [&] { return IsWindowVisible(hwnd) && menu->window_rect && native->screen_rect() == *menu->window_rect; }));
        return hwnd;
    }

    bool wait_closed(HWND popup)
    {
        return run_until([&] { return !IsWindow(popup) && !platform->window(*menu->popup); });
    }

    // A left click where the system would deliver one at screen point (x, y): to the window the
    // system finds there (asking each window's hit test), at that window's client coordinates.
    HWND click_screen(int32_t x, int32_t y)
    {
        POINT point { x, y };
        HWND const target = WindowFromPoint(point);
        ScreenToClient(target, &point);
        PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
        PostMessageW(target, WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
        platform->run_once(*app, 0ms);
        platform->run_once(*app, 0ms);
        return target;
    }

    WindowId parent_id;
    HWND parent = nullptr;
    std::shared_ptr<MenuModel> menu = std::make_shared<MenuModel>();
};

TEST_F(Win32Popup, MenuOpenedNearTheRightEdgeReachesPastItAndStaysOnTheMonitor)
{
    MonitorInfo const monitor = monitor_at(platform->monitors(), 0, 0);
    int32_t const width = ceil_to_pixels(g_menu_size.width * monitor.scale);
    RECT frame {};
    GetWindowRect(parent, &frame);
    int32_t const frame_w = frame.right - frame.left;
    int32_t const frame_h = frame.bottom - frame.top;
    struct {
        char const* name;
        int32_t x;
        int32_t y;
        bool flips_left;
    } const cases[] = {
        { "room on the right: past the window's edge", monitor.work.x0 + 100, monitor.work.y0 + 100, false },
        { "against the work area's right edge: opens to the left", monitor.work.x1 - frame_w, monitor.work.y1 - frame_h,
            true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        move_parent(c.x, c.y);
        ScreenRect const client = parent_client();
        PointAnchor const anchor { client.x1 - 20, client.y0 + 60 };
        HWND const popup = open_menu_at(anchor);
        ASSERT_TRUE(popup);
        ASSERT_TRUE(menu->placed);
        ScreenRect const placed = menu->placed->rect;
        EXPECT_EQ(placed.x1 - placed.x0, width);
        if (c.flips_left) {
            EXPECT_EQ(placed.x1, anchor.x);
        } else {
            EXPECT_EQ(placed.x0, anchor.x);
            EXPECT_GT(placed.x1, client.x1);
        }
        EXPECT_GE(placed.x0, monitor.work.x0);
        EXPECT_LE(placed.x1, monitor.work.x1);
        EXPECT_GE(placed.y0, monitor.work.y0);
        EXPECT_LE(placed.y1, monitor.work.y1);
        // Owned by the parent, which keeps the activation and the keys.
        EXPECT_EQ(GetWindow(popup, GW_OWNER), parent);
        EXPECT_TRUE(GetWindowLongW(popup, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
        EXPECT_EQ(GetActiveWindow(), parent);
        EXPECT_EQ(GetFocus(), parent);
        // Shown without the content's frame: the window is the content with its margins.
        RECT shown {};
        GetWindowRect(popup, &shown);
        EXPECT_EQ(shown.left, placed.x0 - popup_margins_in_pixels(monitor.scale).left);
        EXPECT_EQ(shown.top, placed.y0 - popup_margins_in_pixels(monitor.scale).top);
        // See-through around the content: the margins are transparent pixels, the content opaque.
        auto frame_image = platform->window(*menu->popup)->surface().capture();
        ASSERT_TRUE(frame_image && frame_image->is_valid());
        auto alpha = [&](int32_t x, int32_t y) {
            return frame_image->pixels[size_t(y) * frame_image->stride() + size_t(x) * 4 + 3];
        };
        EXPECT_EQ(alpha(2, 2), 0);
        EXPECT_EQ(alpha(placed.x0 - shown.left + 20, placed.y0 - shown.top + 20), 255);

        menu->open = false;
        if (Window* w = platform->find_window(*menu->popup))
            w->refresh();
        platform->wake();
        EXPECT_TRUE(wait_closed(popup));
    }
}

TEST_F(Win32Popup, MarginsOverTheParentLetClicksThroughAndAClickOutsideClosesTheMenu)
{
    ScreenRect const client = parent_client();
    HWND const popup = open_menu_at({ client.x1 - 20, client.y0 + 60 });
    ASSERT_TRUE(popup);
    ScreenRect const placed = menu->placed->rect;
    int32_t const middle = (placed.y0 + placed.y1) / 2;

    // The content is the popup's; its left margin lies over the parent, which gets what lands
    // there; its right margin lies over nothing of the program and stays the popup's.
    EXPECT_EQ(WindowFromPoint({ placed.x0 + 10, middle }), popup);
    EXPECT_EQ(WindowFromPoint({ placed.x0 - 5, middle }), parent);
    EXPECT_EQ(WindowFromPoint({ placed.x1 + 5, middle }), popup);

    // A transparent popup (a dragged ghost) gives even its content to the window beneath.
    NativeWindow* const native = platform->window(*menu->popup);
    native->set_hit_test_transparent(true);
    EXPECT_EQ(WindowFromPoint({ placed.x0 + 10, middle }), parent);
    native->set_hit_test_transparent(false);

    EXPECT_EQ(click_screen(placed.x0 + 10, middle), popup);
    EXPECT_TRUE(menu->open);
    EXPECT_EQ(menu->log, (std::vector<std::string> { "menu press" }));

    // A click on the parent beside the menu closes it.
    EXPECT_EQ(click_screen(client.x0 + 20, client.y0 + 20), parent);
    EXPECT_TRUE(wait_closed(popup));
    EXPECT_EQ(menu->log, (std::vector<std::string> { "menu press", "parent press" }));

    // So does a click in the margin beside the content where nothing of the program lies beneath.
    menu->log.clear();
    HWND const again = open_menu_at({ client.x1 - 20, client.y0 + 60 });
    ASSERT_TRUE(again);
    EXPECT_EQ(click_screen(menu->placed->rect.x1 + 5, middle), again);
    EXPECT_TRUE(wait_closed(again));
    EXPECT_EQ(menu->log, (std::vector<std::string> { "dismissed" }));
}

} // namespace
} // namespace vumo::gui
