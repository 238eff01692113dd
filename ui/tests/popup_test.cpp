// Popups in windows of their own on the test platform's made-up screen: where they open at the
// edges of their window and of the monitors, what a press beside them does, submenus, closing,
// and a popup that follows a rectangle from one monitor to another.

#include "ui/popup.h"

#include "gui/element/div.h"
#include "gui/test/test_app.h"
#include "gui/test/test_screen.h"
#include "ui/tests/gallery.h"
#include "ui/win_popup.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vumo::gui {

void PrintTo(ScreenRect const& r, std::ostream* out)
{
    *out << fmt::format("({}, {}, {}, {})", r.x0, r.y0, r.x1, r.y1);
}

} // namespace vumo::gui

namespace vumo::ui {
namespace {

using gui::ScreenRect;

// The primary monitor with a taskbar 40 pixels high, and one at 150 % to its right.
gui::MonitorInfo const g_primary { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 }, 1 };
gui::MonitorInfo const g_right { { 1920, 0, 3840, 1080 }, { 1920, 0, 3840, 1040 }, 1.5f };

// What the owner of a popup keeps: whether it wants the popup, the size of what it shows, and
// what the popup told it.
struct Owner {
    bool open = true;
    gui::Size size { 240, 160 };
    int dismissals = 0;
};

// A parent window at (100, 100), 480 x 320 on the primary monitor, that logs the presses and
// releases it gets, and the owner of the popups opened over it.
struct PopupFixture {
    PopupFixture()
    {
        platform.set_monitors({ g_primary, g_right });
        owner = app.make<Owner>([](gui::Context<Owner>&) { return Owner {}; });
        gui::WindowOptions options;
        options.bounds = gui::Bounds { { 100, 100 }, { 480, 320 } };
        auto id = app.open_window(options, [this](gui::Window&, gui::App&) {
            return gui::into_any_element(
                gui::div()
                    .id("parent")
                    .size_full()
                    .on_any_mouse_down([this](gui::MouseDownEvent const& e, gui::Window&, gui::App&) {
                        parent_log.push_back(fmt::format("down {} {}", e.position.x, e.position.y));
                    })
                    .on_window_mouse_up([this](gui::MouseUpEvent const& e, gui::Window&, gui::App&) {
                        parent_log.push_back(fmt::format("up {} {}", e.position.x, e.position.y));
                    }));
        });
        EXPECT_TRUE(id);
        parent = *id;
        app.run_until_parked();
    }

    std::shared_ptr<PopupHandle> open(PopupAnchor anchor, RefreshParent refresh = RefreshParent::No)
    {
        auto content = [this](float max_height, gui::Window&, gui::App& app) -> std::optional<gui::AnyElement> {
            Owner const& state = owner.read(app);
            if (!state.open)
                return std::nullopt;
            gui::Size const size = state.size;
            last_max_height = max_height;
            return gui::into_any_element(
                gui::div().id("menu").w(gui::px(size.width)).h(gui::px(size.height)).bg(gui::rgb(0xFFFFFF)));
        };
        auto dismiss = [this](gui::App& app) {
            (void)owner.update(app, [](Owner& o, gui::Context<Owner>& cx) {
                o.open = false;
                ++o.dismissals;
                cx.notify();
                return 0;
            });
        };
        auto handle = open_popup(parent, std::move(anchor), dependents, content, dismiss, refresh, app);
        app.run_until_parked();
        return handle;
    }

    gui::test::ScreenWindow* popup_window(PopupHandle const& handle) const
    {
        return handle.window ? platform.screen_window(*handle.window) : nullptr;
    }

    template<class F> void change_owner(F f)
    {
        (void)owner.update(app, [&](Owner& o, gui::Context<Owner>& cx) {
            f(o);
            cx.notify();
            return 0;
        });
        app.run_until_parked();
    }

    gui::test::TestApp app;
    gui::test::TestPlatform& platform = app.test_platform();
    gui::Entity<Owner> owner;
    gui::WindowId parent;
    PopupDependents dependents = std::make_shared<std::vector<gui::WindowId>>();
    std::vector<std::string> parent_log;
    std::optional<float> last_max_height;
};

// The parent's client area is (100, 100, 580, 420); the primary's work area ends at (1920, 1040).
TEST(PopupView, OpensPastItsWindowsEdgesAndStaysInsideTheMonitors)
{
    struct Case {
        char const* name;
        PopupAnchor anchor;
        gui::Size size;
        ScreenRect placed;
        bool upward = false;
        gui::MonitorInfo monitor = g_primary;
    } const cases[] = {
        { "at the window's right edge it reaches past it", gui::PointAnchor { 570, 200 }, { 240, 160 },
            { 570, 200, 810, 360 } },
        { "at the window's bottom edge it reaches below it", gui::PointAnchor { 300, 415 }, { 240, 160 },
            { 300, 415, 540, 575 } },
        { "100 px from the work area's right edge it opens left", gui::PointAnchor { 1820, 200 }, { 300, 160 },
            { 1520, 200, 1820, 360 } },
        { "fitting neither side it sits against the right edge", gui::PointAnchor { 900, 200 }, { 1500, 160 },
            { 420, 200, 1920, 360 } },
        { "at the taskbar it opens upward", gui::PointAnchor { 300, 1000 }, { 240, 160 }, { 300, 840, 540, 1000 },
            true },
        { "taller than the work area it sits at its top", gui::PointAnchor { 300, 500 }, { 240, 1200 },
            { 300, 0, 540, 1200 } },
        { "below a bar at the window's bottom, 4 px under it", gui::RectAnchor { false, { 100, 380, 400, 410 } },
            { 240, 160 }, { 100, 414, 340, 574 } },
        { "above a bar at the taskbar, 4 px over it", gui::RectAnchor { false, { 100, 1000, 400, 1030 } }, { 240, 160 },
            { 100, 836, 340, 996 }, true },
        { "aligned right with a bar at the window's right edge", gui::RectAnchor { true, { 300, 380, 580, 410 } },
            { 240, 160 }, { 340, 414, 580, 574 } },
        { "a bar ending at the monitor's right edge stays on it", gui::RectAnchor { true, { 1700, 100, 1920, 130 } },
            { 240, 160 }, { 1680, 134, 1920, 294 } },
        { "the monitor's right edge belongs to the next one, at 150 %", gui::PointAnchor { 1920, 100 }, { 240, 160 },
            { 1920, 100, 2280, 340 }, false, g_right },
        { "past the last monitor: the nearest, flipped left", gui::PointAnchor { 3840, 100 }, { 240, 160 },
            { 3480, 100, 3840, 340 }, false, g_right },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        PopupFixture f;
        f.change_owner([&](Owner& o) { o.size = c.size; });
        auto const handle = f.open(c.anchor);
        ASSERT_TRUE(handle);
        EXPECT_EQ(handle->monitor, c.monitor);
        ASSERT_TRUE(handle->placed);
        EXPECT_EQ(*handle->placed, c.placed);
        EXPECT_EQ(handle->opens_upward, c.upward);
        // The window surrounds the content with its margins (20, 28, 36, 28 at 100 %; 30, 42, 54,
        // 42 at 150 %) and takes presses only over the content.
        float const s = c.monitor.scale;
        ScreenRect const window { c.placed.x0 - int32_t(28 * s), c.placed.y0 - int32_t(20 * s),
            c.placed.x1 + int32_t(28 * s), c.placed.y1 + int32_t(36 * s) };
        auto* popup = f.popup_window(*handle);
        ASSERT_TRUE(popup);
        EXPECT_TRUE(popup->is_visible());
        EXPECT_EQ(popup->move_count(), 1u);
        EXPECT_EQ(popup->screen_rect(), window);
        EXPECT_EQ(handle->window_rect, window);
        EXPECT_EQ(popup->content_region(),
            (ScreenRect { int32_t(28 * s), int32_t(20 * s), c.placed.x1 - window.x0, c.placed.y1 - window.y0 }));
        // The content may be as tall as the work area less the margins, in logical pixels.
        EXPECT_NEAR(f.last_max_height.value_or(0), 1040 / s - 56, 0.01);
    }
}

TEST(PopupView, ClosesWhenTheBuilderGivesNothingAndMovesOnlyWhenItsPlaceChanges)
{
    PopupFixture f;
    // The owner draws something of the popup in its own window, which redraws with each placement.
    f.dependents->push_back(f.parent);
    auto const handle = f.open(gui::PointAnchor { 300, 200 });
    ASSERT_TRUE(handle);
    auto* popup = f.popup_window(*handle);
    ASSERT_TRUE(popup);
    gui::Window const& parent = f.platform.screen_window(f.parent)->window();
    uint64_t const parent_frames = parent.frame_count();

    // Drawn again with the same content: nothing moves, nothing else redraws.
    popup->window().refresh();
    f.app.run_until_parked();
    EXPECT_EQ(popup->move_count(), 1u);
    EXPECT_EQ(parent.frame_count(), parent_frames);

    // Larger content moves the window again; the first placement's direction stays.
    f.change_owner([](Owner& o) { o.size = { 300, 900 }; });
    EXPECT_EQ(popup->move_count(), 2u);
    EXPECT_EQ(handle->placed, (ScreenRect { 300, 140, 600, 1040 }));
    EXPECT_EQ(handle->opens_upward, false);
    EXPECT_GT(parent.frame_count(), parent_frames);

    f.change_owner([](Owner& o) { o.open = false; });
    EXPECT_FALSE(f.platform.screen_window(*handle->window));
    // The handle outlives its window; following a rectangle then does nothing.
    move_popup_to_rect(handle, { 10, 10, 20, 20 }, f.app);
    f.app.run_until_parked();
    EXPECT_EQ(f.platform.windows(), std::vector<gui::WindowId> { f.parent });

    // A popup given up before its first frame closes without ever being shown.
    f.change_owner([](Owner& o) { o.open = false; });
    auto const never = f.open(gui::PointAnchor { 300, 200 });
    ASSERT_TRUE(never);
    EXPECT_FALSE(f.platform.screen_window(*never->window));
    EXPECT_FALSE(never->placed);
    // Windows that closed leave the shared list when it is next redrawn.
    EXPECT_EQ(*f.dependents, (std::vector<gui::WindowId> { f.parent, *never->window }));
}

TEST(PopupView, OpensOnlyOverAnOpenParentAndASubmenuOnlyBesideALiveParent)
{
    PopupFixture f;
    auto row = [] { return std::optional<gui::Point>(gui::Point { 0, 50 }); };
    auto menu = f.open(gui::PointAnchor { 300, 200 });
    ASSERT_TRUE(menu);
    std::weak_ptr<PopupHandle> const weak = menu;
    // The parent menu closes and its owner lets go of it.
    f.change_owner([](Owner& o) { o.open = false; });
    menu.reset();
    ASSERT_TRUE(weak.expired());
    f.change_owner([](Owner& o) { o.open = true; });
    EXPECT_FALSE(f.open(PopupSubmenuAnchor { weak, row, 0 }));

    f.platform.close_window(f.parent);
    EXPECT_FALSE(f.open(gui::PointAnchor { 300, 200 }));
    EXPECT_TRUE(f.platform.windows().empty());
}

TEST(PopupView, SubmenuOpensBesideItsParentAndLeftAgainAfterALeftParent)
{
    PopupFixture f;
    f.change_owner([](Owner& o) { o.size = { 200, 300 }; });
    // The parent menu at (1500, 100, 1700, 400), its window from (1472, 80).
    auto const menu = f.open(gui::PointAnchor { 1500, 100 });
    ASSERT_TRUE(menu && menu->placed);
    auto row = [] { return std::optional<gui::Point>(gui::Point { 0, 70 }); };

    // Right of the parent, overlapping it by 2 px, level with the row raised by 4.
    auto const right = f.open(PopupSubmenuAnchor { menu, row, 4 });
    ASSERT_TRUE(right && right->placed);
    EXPECT_EQ(*right->placed, (ScreenRect { 1698, 146, 1898, 446 }));
    EXPECT_FALSE(right->opened_left);
    EXPECT_EQ(right->opens_upward, false);

    // Its own submenu has no room on the right: it goes left, and so does the next level, though
    // there would be room on the right of that one.
    auto const left = f.open(PopupSubmenuAnchor { right, row, 4 });
    ASSERT_TRUE(left && left->placed);
    EXPECT_EQ(*left->placed, (ScreenRect { 1500, 192, 1700, 492 }));
    EXPECT_TRUE(left->opened_left);
    auto const further = f.open(PopupSubmenuAnchor { left, row, 4 });
    ASSERT_TRUE(further && further->placed);
    EXPECT_EQ(further->placed->x1, 1502);
    EXPECT_TRUE(further->opened_left);

    // A row that cannot say where it is leaves the submenu unplaced and hidden.
    auto const lost = f.open(PopupSubmenuAnchor { menu, [] { return std::optional<gui::Point>(); }, 0 });
    ASSERT_TRUE(lost);
    EXPECT_FALSE(lost->placed);
    EXPECT_FALSE(f.popup_window(*lost)->is_visible());
}

TEST(PopupView, APressBesideTheContentDismissesAndReachesTheParentBeneath)
{
    PopupFixture f;
    // Window (542, 180, 838, 396) over the parent's right edge at 580; content from (28, 20).
    auto const handle = f.open(gui::PointAnchor { 570, 200 });
    ASSERT_TRUE(handle);
    gui::Window& popup = f.popup_window(*handle)->window();

    // A press on the content is the content's.
    popup.dispatch_input(gui::MouseDownEvent { gui::MouseButton::Left, { 100, 100 }, {}, 1 });
    popup.dispatch_input(gui::MouseUpEvent { gui::MouseButton::Left, { 100, 100 }, {}, 1 });
    f.app.run_until_parked();
    EXPECT_EQ(f.owner.read(f.app).dismissals, 0);

    // A right press in the left margin, over the parent at screen (552, 280): the owner is told,
    // and the parent gets the press and its release at the same spot of the screen.
    popup.dispatch_input(gui::MouseDownEvent { gui::MouseButton::Right, { 10, 100 }, {}, 1 });
    EXPECT_EQ(handle->forwarded_button, gui::MouseButton::Right);
    popup.dispatch_input(gui::MouseUpEvent { gui::MouseButton::Left, { 10, 100 }, {}, 1 });
    EXPECT_EQ(handle->forwarded_button, gui::MouseButton::Right) << "another button's release";
    popup.dispatch_input(gui::MouseUpEvent { gui::MouseButton::Right, { 10, 100 }, {}, 1 });
    EXPECT_FALSE(handle->forwarded_button);
    f.app.run_until_parked();
    EXPECT_EQ(f.owner.read(f.app).dismissals, 1);
    EXPECT_EQ(f.parent_log, (std::vector<std::string> { "down 452 180", "up 452 180" }));
    EXPECT_FALSE(f.platform.screen_window(*handle->window)) << "closed by its owner";

    // Beside the content where no window of the program lies: only the owner is told.
    f.parent_log.clear();
    f.change_owner([](Owner& o) { o.open = true; });
    auto const again = f.open(gui::PointAnchor { 570, 200 });
    ASSERT_TRUE(again);
    f.popup_window(*again)->window().dispatch_input(
        gui::MouseDownEvent { gui::MouseButton::Left, { 285, 100 }, {}, 1 });
    f.app.run_until_parked();
    EXPECT_EQ(f.owner.read(f.app).dismissals, 2);
    EXPECT_TRUE(f.parent_log.empty());
    EXPECT_FALSE(f.platform.screen_window(*again->window));
}

TEST(PopupView, RedrawsItsParentWithEachFrameWhenAsked)
{
    PopupFixture f;
    auto const handle = f.open(gui::PointAnchor { 300, 200 }, RefreshParent::Yes);
    ASSERT_TRUE(handle);
    gui::Window& parent = f.platform.screen_window(f.parent)->window();
    uint64_t const frames = parent.frame_count();
    f.popup_window(*handle)->window().refresh();
    f.app.run_until_parked();
    EXPECT_EQ(parent.frame_count(), frames + 1);
}

TEST(PopupView, FollowsARectangleAndIsPlacedAnewOnAnotherMonitor)
{
    PopupFixture f;
    f.change_owner([](Owner& o) { o.size = { 200, 100 }; });
    auto const handle = f.open(gui::PointAnchor { 300, 200 });
    ASSERT_TRUE(handle);
    auto* popup = f.popup_window(*handle);
    ScreenRect const size_of_window = popup->screen_rect();

    struct Step {
        char const* name;
        ScreenRect follow;
        ScreenRect placed;
        size_t moves;
    } const steps[] = {
        { "at the rectangle's top-left corner", { 500, 500, 560, 540 }, { 500, 500, 700, 600 }, 2 },
        { "the same rectangle again: no move", { 500, 500, 560, 540 }, { 500, 500, 700, 600 }, 2 },
        { "near the right edge it ends at the right corner", { 1800, 300, 1860, 340 }, { 1660, 300, 1860, 400 }, 3 },
        { "near the bottom it ends at the bottom corner", { 400, 980, 460, 1020 }, { 400, 920, 600, 1020 }, 4 },
    };
    for (auto const& step : steps) {
        SCOPED_TRACE(step.name);
        move_popup_to_rect(handle, step.follow, f.app);
        f.app.run_until_parked();
        EXPECT_EQ(handle->placed, step.placed);
        EXPECT_EQ(popup->move_count(), step.moves);
        ScreenRect const window = popup->screen_rect();
        EXPECT_EQ(window.x1 - window.x0, size_of_window.x1 - size_of_window.x0) << "keeps its size";
        EXPECT_EQ(window.x0, step.placed.x0 - 28);
        EXPECT_EQ(window.y0, step.placed.y0 - 20);
    }

    // Onto the monitor at 150 %: the move only redraws the popup, which is then measured there and
    // placed with that monitor's scale and margins.
    move_popup_to_rect(handle, { 2000, 300, 2060, 340 }, f.app);
    EXPECT_EQ(handle->monitor, g_right);
    f.app.run_until_parked();
    EXPECT_EQ(handle->placed, (ScreenRect { 2000, 300, 2300, 450 }));
    EXPECT_EQ(popup->screen_rect(), (ScreenRect { 1958, 270, 2342, 504 }));
}

} // namespace
} // namespace vumo::ui
