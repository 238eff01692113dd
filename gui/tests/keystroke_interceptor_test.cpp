// The application's keystroke interceptors: every key going down in any window reaches them
// before bindings, drags and listeners, in the order they were added, until one consumes it.

#include "gui/keys/keystroke_interceptor.h"

#include "gui/element/div.h"
#include "gui/keys/app_keymap.h"
#include "gui/test/test_app.h"
#include "gui/test/test_window.h"
#include "gui/tests/test_actions.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vumo::gui {
namespace {

using Log = std::vector<std::string>;

class KeystrokeInterceptorTest : public ::testing::Test {
protected:
    KeystrokeInterceptorTest()
    {
        bind_keys(app, { bind_key<test_actions::explorer::Refresh>("f5", std::nullopt) });
        focus.tab_stop(true);
        for (auto* window : { &first, &second }) {
            window->window().focus(focus);
            window->settle();
        }
    }

    RootBuilder root(char const* name)
    {
        return [this, name](Window&, App&) -> AnyElement {
            return div()
                .id(name)
                .track_focus(focus)
                .on_action<test_actions::explorer::Refresh>(
                    [this, name](auto const&, Window&, App&) { log.push_back(std::string(name) + " refresh"); })
                .on_text_input([this, name](std::string_view text, Window&, App&) {
                    log.push_back(std::string(name) + " text " + std::string(text));
                });
        };
    }

    Subscription intercept(std::string name, std::string consumes)
    {
        return intercept_keystrokes(app, [this, name, consumes](KeyDownEvent const& event, Window& window, App&) {
            log.push_back(fmt::format(
                "{} {} in {}", name, event.keystroke.canonical(), &window == &first.window() ? "first" : "second"));
            return event.keystroke.canonical() == consumes;
        });
    }

    test::TestApp app;
    FocusHandle focus;
    Log log;
    test::TestWindow first { app, root("first") };
    test::TestWindow second { app, root("second") };
};

TEST_F(KeystrokeInterceptorTest, SeeEveryKeyFirstAndMayConsumeIt)
{
    auto recorder = intercept("recorder", "ctrl-k");
    auto later = intercept("later", "a");

    ASSERT_TRUE(first.simulate_keystrokes("f5 ctrl-k a b"));
    ASSERT_TRUE(second.simulate_keystrokes("f5"));
    EXPECT_EQ(log,
        (Log { "recorder f5 in first", "later f5 in first", "first refresh",
            // Consumed by the first interceptor: the later one never sees it.
            "recorder ctrl-k in first",
            // Consumed whole: the letter it would type is not typed.
            "recorder a in first", "later a in first", "recorder b in first", "later b in first", "first text b",
            "recorder f5 in second", "later f5 in second", "second refresh" }));

    // Dropped: it sees nothing more, and the key is the binding's again.
    log.clear();
    recorder.reset();
    ASSERT_TRUE(first.simulate_keystrokes("ctrl-k"));
    EXPECT_EQ(log, (Log { "later ctrl-k in first" }));
}

} // namespace
} // namespace vumo::gui
