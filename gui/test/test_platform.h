#pragma once

// The platform of headless tests: time stands still until the test moves it, background jobs
// wait until the test lets them run (one at a time, on the test's thread), and nothing draws.

#include "gui/platform/clipboard.h"
#include "gui/platform/platform.h"
#include "gui/text/fixed_text_system.h"
#include "gui/window/window.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vumo::gui::test {

class FakeClock final : public Clock {
public:
    Instant now() const override { return m_now; }
    void advance(Duration by) { m_now += by; }
    void set(Instant to) { m_now = to; }

private:
    // Not the epoch, so that "a second ago" is still a valid instant.
    Instant m_now { std::chrono::hours(1) };
};

// Keeps jobs until run_next: the order in which background work finishes is the test's choice.
class DeterministicBackground final : public BackgroundExecutor {
public:
    void submit(std::move_only_function<void()> job) override;
    // Runs the oldest job on the calling thread; false when none is waiting.
    bool run_next();
    size_t pending() const;

private:
    mutable std::mutex m_mutex;
    std::deque<std::move_only_function<void()>> m_jobs;
};

class ScreenWindow;

class TestPlatform : public Platform {
public:
    TestPlatform();
    ~TestPlatform() override;

    Clock& clock() override { return m_clock; }
    BackgroundExecutor& background_executor() override { return m_background; }
    void wake() override { ++m_wakes; }
    // Runs until parked, moving the clock to each next deadline, until quit() or nothing is left.
    void run(LoopHandler& handler) override;
    void quit() override { m_quit = true; }

    FakeClock& fake_clock() { return m_clock; }
    DeterministicBackground& background() { return m_background; }
    bool quit_requested() const { return m_quit; }
    size_t wake_count() const { return m_wakes; }

    // Runs posted work, ready tasks and background jobs until none is left; timers only fire
    // when due by the fake clock.
    void run_until_parked(LoopHandler& handler);
    // Moves the clock forward, stopping at each timer deadline on the way so that timers fire in
    // order and timers they start within the span fire too.
    void advance_clock(LoopHandler& handler, Duration by);

    // ---- Windows on a made-up screen (gui/test/test_screen.h)

    // A normal window opens at `bounds` (logical pixels of the screen at the monitor's scale) or
    // at the first monitor's work area's top-left corner; a popup opens hidden, relative to its
    // parent. Windows draw while the loop parks: dirty ones, and new ones once.
    Result<WindowId> open_window(App& app, WindowOptions const& options, RootBuilder root) override;
    void close_windows() override;
    Window* find_window(WindowId id) override;
    std::vector<MonitorInfo> monitors() override { return m_monitors; }
    // A clipboard of the test's own, empty at first.
    Clipboard* clipboard() override { return &m_clipboard; }
    FakeClipboard& fake_clipboard() { return m_clipboard; }
    // The screen's monitors; by default one of 1920 × 1080 at scale 1.
    void set_monitors(std::vector<MonitorInfo> monitors) { m_monitors = std::move(monitors); }
    ScreenWindow* screen_window(WindowId id) const;
    // Bottom to top: the popups lie above the normal windows.
    std::vector<WindowId> windows() const override { return m_order; }
    // Closes a window and the popups it owns.
    void close_window(WindowId id);
    // The window that a press at the screen point goes to: the topmost visible window there,
    // unless it is a popup whose hit testing lets the press through.
    std::optional<WindowId> window_at(int32_t x, int32_t y) const;
    // Makes the window the active one, shown and above the other normal windows; the window that
    // was active is told it no longer is. Popups never take the activation.
    void activate_window(WindowId id);
    // The user went to another program: no window of ours is active.
    void deactivate_windows();
    std::optional<WindowId> active_window() const { return m_active; }
    // The system's look or settings changed: every window is told, as on Windows.
    void set_appearance(Appearance const& appearance);
    void set_system_settings(SystemSettings const& settings);

    // A press and release at the screen point, delivered to window_at in its logical pixels, then
    // the loop parks; the window that got them.
    std::optional<WindowId> simulate_screen_click(
        LoopHandler& handler, int32_t x, int32_t y, MouseButton button = MouseButton::Left);

private:
    // Draws the dirty windows and closes those that asked to go; whether it did anything.
    bool settle_windows();

    FakeClock m_clock;
    DeterministicBackground m_background;
    std::atomic<size_t> m_wakes = 0;
    bool m_quit = false;

    FixedTextSystem m_text_system;
    FakeClipboard m_clipboard;
    std::vector<MonitorInfo> m_monitors;
    std::map<WindowId, std::unique_ptr<ScreenWindow>> m_windows;
    std::vector<WindowId> m_order;
    std::optional<WindowId> m_active;
    Appearance m_appearance;
    SystemSettings m_settings;
};

} // namespace vumo::gui::test
