#pragma once

// An App over the test platform, for tests that need no real window: entities, effects, tasks,
// timers on the fake clock.

#include "gui/app/app.h"
#include "gui/test/test_platform.h"

namespace vumo::gui::test {

class TestApp : public App {
public:
    TestApp();

    TestPlatform& test_platform() { return *m_platform; }
    FakeClock& fake_clock() { return m_platform->fake_clock(); }

    // Runs posted work, ready tasks and background jobs until none is left.
    void run_until_parked() { m_platform->run_until_parked(*this); }
    // Moves the fake clock forward, firing timers in deadline order on the way.
    void advance_clock(Duration by) { m_platform->advance_clock(*this, by); }

private:
    TestApp(std::unique_ptr<TestPlatform> platform);
    TestPlatform* m_platform;
};

} // namespace vumo::gui::test
