// Animations keyed by id on the fake clock: easing, the end at the duration, restarting under a
// new id, repeating, frame requests, and reduced motion.

#include "gui/anim/animation.h"

#include "gui/element/div.h"
#include "gui/test/test_app.h"
#include "gui/test/test_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace vumo::gui {
namespace {

using namespace std::chrono_literals;
using test::TestApp;
using test::TestWindow;

TEST(Easing, CurvesAtTheirEndsAndMiddle)
{
    struct {
        char const* name;
        Easing easing;
        float half;
    } const cases[] = {
        { "linear", linear, 0.5f },
        { "ease_out_cubic", ease_out_cubic, 0.875f },
        { "ease_out_quint", ease_out_quint, 0.96875f },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(c.easing(0), 0);
        EXPECT_FLOAT_EQ(c.easing(0.5f), c.half);
        EXPECT_FLOAT_EQ(c.easing(1), 1);
    }
}

TEST(Animation, ProgressAndRunning)
{
    Animation const once { 100ms, linear };
    Animation const forever { 100ms, linear, Repeat::Forever };
    Animation const instant { 0ms, linear };
    struct {
        char const* name;
        Animation animation;
        Duration elapsed;
        float progress;
        bool running;
    } const cases[] = {
        { "once at start", once, 0ms, 0, true },
        { "once midway", once, 25ms, 0.25f, true },
        { "once at its duration", once, 100ms, 1, false },
        { "once long after", once, 10s, 1, false },
        { "clock behind the start", once, -5ms, 0, true },
        { "repeat in its second round", forever, 130ms, 0.3f, true },
        { "repeat at a round's end", forever, 200ms, 0, true },
        { "no duration", instant, 0ms, 1, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(animation_progress(c.animation, c.elapsed), c.progress);
        EXPECT_EQ(animation_running(c.animation, c.elapsed), c.running);
    }
}

// A window with one animated box; the animation's id and settings are the test's to change.
class AnimatedWindowTest : public ::testing::Test {
protected:
    void open(Animation animation)
    {
        m_animation = animation;
        m_window.emplace(m_app, [this](Window&, App&) -> AnyElement {
            return with_animation(
                div().id("box"), ElementId("grow", m_generation), m_animation, [this](Div d, float t) {
                    m_seen = t;
                    return std::move(d).w(px(100 * t)).h(px(10));
                });
        });
    }
    // Moves the clock and draws what the window asks for by then.
    void advance(Duration by)
    {
        m_app.advance_clock(by);
        m_window->settle();
    }
    uint64_t frames() { return m_window->window().frame_count(); }

    TestApp m_app;
    std::optional<TestWindow> m_window;
    Animation m_animation;
    uint64_t m_generation = 0;
    float m_seen = -1;
};

TEST_F(AnimatedWindowTest, FinishesAtItsDurationEasedAndStopsAskingForFrames)
{
    open({ 100ms, ease_out_quint });
    EXPECT_FLOAT_EQ(m_seen, 0);

    uint64_t const before = frames();
    advance(50ms);
    EXPECT_GT(frames(), before) << "a running animation asks for frames";
    EXPECT_FLOAT_EQ(m_seen, ease_out_quint(0.5f));

    advance(50ms);
    EXPECT_FLOAT_EQ(m_seen, 1);
    EXPECT_EQ(m_window->find("box")->bounds.width(), 100);

    uint64_t const finished = frames();
    advance(500ms);
    EXPECT_EQ(frames(), finished) << "a finished animation asked for another frame";
}

TEST_F(AnimatedWindowTest, RestartsWhenItsIdChanges)
{
    open({ 100ms, linear });
    advance(60ms);
    EXPECT_FLOAT_EQ(m_seen, 0.6f);

    m_generation = 1;
    m_window->window().refresh();
    m_window->settle();
    EXPECT_FLOAT_EQ(m_seen, 0) << "a new id starts again";
    advance(25ms);
    EXPECT_FLOAT_EQ(m_seen, 0.25f);

    // The same id keeps its start across frames the view asks for itself.
    m_window->window().refresh();
    m_window->settle();
    EXPECT_FLOAT_EQ(m_seen, 0.25f);
}

TEST_F(AnimatedWindowTest, RepeatsAndKeepsAskingForFrames)
{
    open({ 100ms, linear, Repeat::Forever });
    advance(150ms);
    EXPECT_FLOAT_EQ(m_seen, 0.5f);
    advance(70ms);
    EXPECT_FLOAT_EQ(m_seen, 0.2f);
    uint64_t const before = frames();
    advance(1s);
    EXPECT_GT(frames(), before);
}

TEST_F(AnimatedWindowTest, ReducedMotionShowsTheEndAtOnceAndAsksForNoFrames)
{
    m_animation = { 100ms, ease_out_quint };
    open(m_animation);
    m_window->window().set_reduced_motion(true);
    m_window->settle();
    EXPECT_FLOAT_EQ(m_seen, 1);
    EXPECT_EQ(m_window->find("box")->bounds.width(), 100);

    // Leftover requests of the frames before may draw once more; then nothing asks.
    advance(20ms);
    uint64_t const settled = frames();
    advance(500ms);
    EXPECT_EQ(frames(), settled);

    // A repeating animation too.
    m_animation = { 100ms, linear, Repeat::Forever };
    m_window->window().refresh();
    m_window->settle();
    EXPECT_FLOAT_EQ(m_seen, 1);
    uint64_t const repeating = frames();
    advance(500ms);
    EXPECT_EQ(frames(), repeating);
}

} // namespace
} // namespace vumo::gui
