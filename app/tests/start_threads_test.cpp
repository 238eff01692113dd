// Which named threads a start creates: every start has the probe workers and the remote hub's
// threads; a benchmark run leaves out the Windows integration and the warming; the folder handler
// needs its registrar and, for the machine class, the resident copy; a portable copy writes no
// jump list; only the copy holding the resident pipe serves it.

#include "app/start/start_threads.h"

#include "app/start/app_startup.h"
#include "app/start/later_services.h"
#include "gui/test/test_app.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vumo::app {
namespace {

std::vector<std::string> names_of(StartThreadPlan const& plan)
{
    std::vector<std::string> names;
    for (auto thread : plan.threads())
        names.emplace_back(start_thread_name(thread));
    return names;
}

TEST(StartThreads, EachKindOfStartCreatesItsThreadsInOrder)
{
    struct {
        char const* name;
        StartThreadFacts facts;
        std::vector<std::string> threads;
    } const cases[] = {
        { "standalone start", { .folder_handler = true },
            { "type-names", "icon-probe", "thumb-handler-probe", "wpd", "remote-cache-prune", "device-notify",
                "folder-handler", "jump-list", "update-cleanup", "shell-host-prewarm", "bin-usage-warm",
                "menu-icons-load" } },
        { "resident or background start", { .resident_pipe = true, .folder_handler = true },
            { "type-names", "icon-probe", "thumb-handler-probe", "wpd", "remote-cache-prune", "device-notify",
                "machine-com-class", "folder-handler", "jump-list", "update-cleanup", "vumo-instance",
                "shell-host-prewarm", "bin-usage-warm", "menu-icons-load" } },
        { "benchmark run", { .bench_run = true, .folder_handler = true },
            { "type-names", "icon-probe", "thumb-handler-probe", "wpd", "remote-cache-prune" } },
        { "benchmark run of the resident copy", { .bench_run = true, .resident_pipe = true, .folder_handler = true },
            { "type-names", "icon-probe", "thumb-handler-probe", "wpd", "remote-cache-prune", "vumo-instance" } },
        { "benchmark run with the frame log", { .bench_run = true, .frame_log = true },
            { "type-names", "icon-probe", "thumb-handler-probe", "frame-log", "wpd", "remote-cache-prune" } },
        { "start without the folder handler", {},
            { "type-names", "icon-probe", "thumb-handler-probe", "wpd", "remote-cache-prune", "device-notify",
                "jump-list", "update-cleanup", "shell-host-prewarm", "bin-usage-warm", "menu-icons-load" } },
        { "portable resident copy", { .resident_pipe = true, .portable = true },
            { "type-names", "icon-probe", "thumb-handler-probe", "wpd", "remote-cache-prune", "device-notify",
                "update-cleanup", "vumo-instance", "shell-host-prewarm", "bin-usage-warm", "menu-icons-load" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names_of(StartThreadPlan(c.facts)), c.threads);
    }
}

// The start-up itself creates what the plan names (but the probe workers, which start once per
// process before it), with the stack size of every start-up thread.
TEST(StartThreads, ABenchmarkRunStartsOnlyTheRemoteHubsThreads)
{
    auto const before = started_thread_names().size();
    gui::test::TestApp app;
    AppStart start;
    start.bench_run = BenchRun {};
    start_app_after_probes(std::move(start), app);
    app.run_until_parked();

    auto const all = started_thread_names();
    std::vector<std::string> const started(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    EXPECT_EQ(started, (std::vector<std::string> { "wpd", "remote-cache-prune" }));
    ASSERT_TRUE(app.has_global<RemoteHubGlobal>());
    EXPECT_EQ(app.global<RemoteHubGlobal>().hub->cache_folder.filename(), "remote");
}

TEST(StartThreads, TheTrayIconBelongsToTheResidentCopyUnlessTurnedOff)
{
    struct {
        bool resident;
        bool no_tray_variable;
        bool wanted;
    } const cases[] = {
        { true, false, true },
        { true, true, false }, // VUMO_NO_TRAY present, even empty
        { false, false, false },
        { false, true, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << "resident " << c.resident << ", VUMO_NO_TRAY " << c.no_tray_variable);
        EXPECT_EQ(tray_icon_wanted(c.resident, c.no_tray_variable), c.wanted);
    }
}

} // namespace
} // namespace vumo::app
