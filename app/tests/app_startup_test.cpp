// The application start-up over the test platform: what the start record asks for decides the
// first window, the settings file, quitting, and the resident service on a real pipe.

#include "app/start/app_startup.h"

#include "app/settings/settings_store.h"
#include "app/start/workspace_window.h"
#include "gui/test/test_app.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vumo::app {
namespace {

using namespace std::chrono_literals;

std::wstring own_executable()
{
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), 32768));
    return path;
}

// Turns of the test loop until `done` or `limit`: the pipe's requests come from real threads.
bool run_until(gui::test::TestApp& app, std::chrono::milliseconds limit, auto done)
{
    for (auto deadline = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < deadline;) {
        app.run_until_parked();
        if (done())
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return done();
}

TEST(AppStartup, ABenchmarkRunOpensItsWindowWithASettingsStoreWithoutAFile)
{
    gui::test::TestApp app;
    AppStart start;
    start.bench_run = BenchRun {};
    start.path = L"C:\\";
    start_app_after_probes(std::move(start), app);
    app.run_until_parked();
    ASSERT_EQ(app.test_platform().windows().size(), 1u);
    EXPECT_FALSE(settings_store(app).read(app).path);
    // The window is rooted in its workspace, on the folder asked for.
    auto const workspace = workspace_of_window(app, app.test_platform().windows().front());
    ASSERT_TRUE(workspace);
    EXPECT_EQ(workspace->read(app).active_explorer().read(app).folder, Location::local("C:\\"));
    EXPECT_FALSE(app.test_platform().quit_requested());
}

TEST(AppStartup, AHiddenStartWithoutThePipeHasNothingToShowAndQuits)
{
    gui::test::TestApp app;
    AppStart start;
    start.bench_run = BenchRun {};
    start.start_hidden = true;
    start.search = "notes"; // dropped: no window to search in
    start_app_after_probes(std::move(start), app);
    EXPECT_TRUE(app.test_platform().windows().empty());
    EXPECT_TRUE(app.test_platform().quit_requested());
}

TEST(AppStartup, AHiddenResidentCopyOpensAWindowForEachRequestAndQuitsWhenAsked)
{
    static std::atomic<int> counter = 0;
    std::wstring const name = L"\\\\.\\pipe\\vumo-startup-test-" + std::to_wstring(GetCurrentProcessId()) + L"-"
        + std::to_wstring(++counter);
    auto pipe = create_first_instance(name);
    ASSERT_TRUE(pipe);

    gui::test::TestApp app;
    AppStart start;
    start.bench_run = BenchRun {};
    start.start_hidden = true;
    start.resident = true;
    start.resident_pipe = std::move(*pipe);
    start_app_after_probes(std::move(start), app);
    app.run_until_parked();
    EXPECT_TRUE(app.test_platform().windows().empty());
    EXPECT_FALSE(app.test_platform().quit_requested()) << "the resident copy must stay without a window";

    InstanceOpen open;
    open.path = L"C:\\users";
    EXPECT_EQ(send_to_resident(name, open), HandOffResult::Delivered);
    EXPECT_TRUE(run_until(app, 10s, [&] { return app.test_platform().windows().size() == 1; }));
    for (auto const id : app.test_platform().windows()) {
        auto const workspace = workspace_of_window(app, id);
        EXPECT_TRUE(workspace) << "the request's window has no workspace";
        if (workspace) {
            EXPECT_EQ(workspace->read(app).active_explorer().read(app).folder, Location::local("C:\\users"));
        }
    }

    auto const outcome = quit_running_instance(name, own_executable(), 0s);
    EXPECT_NE(outcome.state, QuitState::AnotherCopy);
    EXPECT_TRUE(run_until(app, 10s, [&] { return app.test_platform().quit_requested(); }));
}

} // namespace
} // namespace vumo::app
