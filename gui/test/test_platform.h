#pragma once

// The platform of headless tests: time stands still until the test moves it, background jobs
// wait until the test lets them run (one at a time, on the test's thread), and nothing draws.

#include "gui/platform/platform.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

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

class TestPlatform : public Platform {
public:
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

private:
    FakeClock m_clock;
    DeterministicBackground m_background;
    std::atomic<size_t> m_wakes = 0;
    bool m_quit = false;
};

} // namespace vumo::gui::test
