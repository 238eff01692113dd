// Window services on the headless test platform: which window is active and who hears of it,
// full screen and back, the system's look and settings, and message hooks.

#include "gui/element/div.h"
#include "gui/test/test_app.h"
#include "gui/test/test_screen.h"
#include "gui/window/window_host.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vumo::gui {
namespace {

class WindowServices : public ::testing::Test {
protected:
    WindowId open(float x, float y, WindowKind kind = WindowKind::Normal, std::optional<WindowId> parent = {})
    {
        WindowOptions options;
        options.kind = kind;
        options.parent = parent;
        options.bounds = Bounds { { x, y }, { 400, 300 } };
        auto id = app.open_window(options, [](Window&, App&) { return into_any_element(div().size_full()); });
        EXPECT_TRUE(id.has_value());
        return *id;
    }
    Window& window(WindowId id) { return *platform().find_window(id); }
    test::TestPlatform& platform() { return app.test_platform(); }
    // Records each activation change of the window as "<name> on" or "<name> off".
    Subscription watch_activation(WindowId id, std::string name)
    {
        return window(id).observe_activation(
            [this, name](Window& w, App&) { log.push_back(name + (w.is_active() ? " on" : " off")); });
    }

    test::TestApp app;
    std::vector<std::string> log;
};

TEST_F(WindowServices, OneWindowIsActiveAndObserversHearTheChanges)
{
    WindowId const first = open(0, 0);
    EXPECT_TRUE(window(first).is_active());
    auto const first_watch = watch_activation(first, "first");
    WindowId const second = open(500, 0);
    auto const second_watch = watch_activation(second, "second");
    // A window that opens shown takes the activation.
    EXPECT_EQ(platform().active_window(), second);
    EXPECT_FALSE(window(first).is_active());
    EXPECT_EQ(log, (std::vector<std::string> { "first off" }));

    // A popup never takes it.
    WindowId const popup = open(10, 10, WindowKind::Popup, second);
    window(popup).activate();
    EXPECT_EQ(platform().active_window(), second);

    // Brought to the front: above the other normal window, still below the popup.
    log.clear();
    window(first).activate();
    EXPECT_EQ(log, (std::vector<std::string> { "second off", "first on" }));
    EXPECT_EQ(platform().windows(), (std::vector<WindowId> { second, first, popup }));
    window(first).activate();
    EXPECT_EQ(log.size(), 2u) << "activating the active window changes nothing";

    log.clear();
    platform().deactivate_windows();
    EXPECT_EQ(log, (std::vector<std::string> { "first off" }));
    window(first).activate();
    // Closing the active window gives the activation to the topmost one left.
    log.clear();
    platform().close_window(first);
    EXPECT_EQ(platform().active_window(), second);
    EXPECT_EQ(log, (std::vector<std::string> { "second on" }));
}

TEST_F(WindowServices, WindowClosedHandlersRunOnceTheWindowAndItsPopupsAreGone)
{
    WindowId const first = open(0, 0);
    WindowId const second = open(500, 0);
    (void)open(10, 10, WindowKind::Popup, second);
    std::vector<size_t> left;
    app.on_window_closed([&](App& app) {
        left.push_back(app.platform().windows().size());
        if (left.size() == 1)
            app.on_window_closed([&](App&) { log.push_back("added"); });
    });

    platform().close_window(second);
    EXPECT_TRUE(left.empty()) << "handlers never run inside a window's teardown";
    app.run_until_parked();
    // The window and its popup each closed; both times only the first window was left. The
    // handler added by the first run ran for the popup.
    EXPECT_EQ(left, (std::vector<size_t> { 1, 1 }));
    EXPECT_EQ(log, (std::vector<std::string> { "added" }));

    platform().close_window(first);
    app.run_until_parked();
    EXPECT_EQ(left, (std::vector<size_t> { 1, 1, 0 }));
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(WindowServices, ActivatingAHiddenWindowShowsIt)
{
    WindowOptions options;
    options.show = false;
    auto const id = app.open_window(options, [](Window&, App&) { return into_any_element(div()); });
    ASSERT_TRUE(id.has_value());
    auto* screen = platform().screen_window(*id);
    EXPECT_FALSE(screen->is_visible());
    EXPECT_FALSE(window(*id).is_active());
    window(*id).activate();
    EXPECT_TRUE(screen->is_visible());
    EXPECT_TRUE(window(*id).is_active());
}

TEST_F(WindowServices, FullScreenCoversTheMonitorAndReturnsToTheBoundsBefore)
{
    MonitorInfo const left { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 }, 1 };
    MonitorInfo const right { { 1920, 0, 3840, 1080 }, { 1920, 0, 3840, 1040 }, 1 };
    platform().set_monitors({ left, right });
    WindowId const id = open(2000, 100);
    Window& w = window(id);
    std::vector<ScreenRect> heard;
    auto const watch = w.observe_bounds([&](Window& w, App&) { heard.push_back(*w.bounds_on_screen()); });

    w.toggle_fullscreen();
    EXPECT_TRUE(w.is_fullscreen());
    // The monitor the window is on, taskbar included.
    EXPECT_EQ(w.bounds_on_screen(), right.monitor);
    EXPECT_EQ(w.viewport_size(), (Size { 1920, 1080 }));
    w.toggle_fullscreen();
    EXPECT_FALSE(w.is_fullscreen());
    ScreenRect const before { 2000, 100, 2400, 400 };
    EXPECT_EQ(w.bounds_on_screen(), before);
    EXPECT_EQ(w.viewport_size(), (Size { 400, 300 }));
    EXPECT_EQ(heard, (std::vector<ScreenRect> { right.monitor, before }));
}

TEST_F(WindowServices, LookIsHeardWhenItChangesSettingsOnEveryNotice)
{
    WindowId const id = open(0, 0);
    Window& w = window(id);
    int looks = 0;
    int notices = 0;
    auto const look_watch = w.observe_appearance([&](Window&, App&) { ++looks; });
    auto settings_watch = w.observe_system_settings([&](Window&, App&) { ++notices; });

    Appearance const dark { AppearanceMode::Dark, 0x0078D4 };
    platform().set_appearance(dark);
    platform().set_appearance(dark);
    EXPECT_EQ(looks, 1);
    EXPECT_TRUE(w.appearance().is_dark());
    EXPECT_EQ(w.appearance().accent, 0x0078D4u);
    // A window opened later starts with the look and settings of the system.
    SystemSettings still;
    still.animations = false;
    platform().set_system_settings(still);
    platform().set_system_settings(still);
    EXPECT_EQ(notices, 2);
    WindowId const later = open(500, 0);
    EXPECT_TRUE(window(later).appearance().is_dark());
    EXPECT_FALSE(window(later).system_settings().animations);

    // A dropped subscription hears nothing more.
    settings_watch.reset();
    platform().set_system_settings({});
    EXPECT_EQ(notices, 2);
}

TEST_F(WindowServices, FirstHookThatTakesAMessageEndsItsRound)
{
    Window& w = window(open(0, 0));
    std::vector<std::string> seen;
    auto const first = w.add_message_hook([&](NativeMessage const& m, App&) -> std::optional<intptr_t> {
        seen.push_back("first " + std::to_string(m.message));
        return std::nullopt;
    });
    auto taker = w.add_message_hook([&](NativeMessage const& m, App&) -> std::optional<intptr_t> {
        seen.push_back("taker " + std::to_string(m.message));
        if (m.message == 0x4A)
            return 1;
        return std::nullopt;
    });
    auto const last = w.add_message_hook([&](NativeMessage const& m, App&) -> std::optional<intptr_t> {
        seen.push_back("last " + std::to_string(m.message));
        return std::nullopt;
    });

    EXPECT_EQ(w.run_message_hooks({ nullptr, 0x4A, 0, 0 }), 1);
    EXPECT_EQ(w.run_message_hooks({ nullptr, 0x10, 0, 0 }), std::nullopt);
    taker.reset();
    EXPECT_EQ(w.run_message_hooks({ nullptr, 0x4A, 0, 0 }), std::nullopt);
    EXPECT_EQ(seen,
        (std::vector<std::string> {
            "first 74", "taker 74", "first 16", "taker 16", "last 16", "first 74", "last 74" }));
}

TEST_F(WindowServices, FocusLostIsHeardWhenTheFocusedElementGoesWithTheHandlesAroundIt)
{
    // outer (focusable) > middle > inner (focusable, drawn while `shown`)
    FocusHandle outer;
    auto inner = std::make_optional<FocusHandle>();
    bool shown = true;
    WindowOptions options;
    options.bounds = Bounds { { 0, 0 }, { 400, 300 } };
    auto const id = app.open_window(options, [&](Window&, App&) {
        auto middle = div().id("middle").size_full();
        if (shown && inner)
            middle.child(div().id("inner").track_focus(*inner).size_full());
        return into_any_element(div().id("outer").track_focus(outer).size_full().child(std::move(middle)));
    });
    ASSERT_TRUE(id);
    app.run_until_parked();
    std::vector<std::vector<FocusId>> heard;
    auto const watch = window(*id).observe_focus_lost([&](Window& w, App&) {
        std::vector<FocusId> around;
        for (auto const& handle : w.lost_focus_path())
            around.push_back(handle.id());
        heard.push_back(around);
    });

    // Moving the focus, or blurring, loses nothing.
    window(*id).focus(*inner);
    window(*id).refresh();
    app.run_until_parked();
    window(*id).focus(outer);
    window(*id).refresh();
    app.run_until_parked();
    window(*id).blur();
    window(*id).refresh();
    app.run_until_parked();
    EXPECT_TRUE(heard.empty());

    // The element is left out of the frame.
    window(*id).focus(*inner);
    window(*id).refresh();
    app.run_until_parked();
    shown = false;
    window(*id).refresh();
    app.run_until_parked();
    EXPECT_EQ(heard, (std::vector<std::vector<FocusId>> { { outer.id() } }));
    EXPECT_EQ(window(*id).keyboard().focused(), inner->id()) << "the observer decides where the focus goes";

    // Its handle goes while it is drawn.
    shown = true;
    window(*id).refresh();
    app.run_until_parked();
    heard.clear();
    inner.reset();
    window(*id).refresh();
    app.run_until_parked();
    EXPECT_EQ(heard, (std::vector<std::vector<FocusId>> { { outer.id() } }));
}

} // namespace
} // namespace vumo::gui
