#include "app/start/start_guards.h"

#include "platform/handle.h"
#include "platform/testing/log_capture.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace vumo;
using namespace vumo::app;

namespace {

struct FakeFacts final : StartFacts {
    std::optional<uint32_t> flags;
    bool relaunched = false;
    bool remembered = false;
    DesktopShell shell = DesktopShell::Unelevated;
    bool elevated = false;
    ResidentPipe pipe = ResidentPipe::Absent;
    bool relaunch_works = true;

    int relaunches = 0;
    int flushes = 0;

    std::optional<uint32_t> redirection_trust_flags() override { return flags; }
    bool started_by_relaunch() override { return relaunched; }
    bool read_setting_flag(std::string_view key) override
    {
        EXPECT_EQ(key, "redirection_guard_by_policy");
        return remembered;
    }
    DesktopShell desktop_shell() override { return shell; }
    bool process_is_elevated() override { return elevated; }
    ResidentPipe resident_pipe() override { return pipe; }
    Result<void> relaunch_through_shell() override
    {
        ++relaunches;
        if (!relaunch_works)
            return Error::from_kind(ErrorKind::Other, "Access is denied.");
        return {};
    }
    void flush_log(std::chrono::milliseconds limit) override
    {
        EXPECT_EQ(limit, std::chrono::milliseconds(200));
        ++flushes;
    }
};

std::string only_message(test::LogCapture const& capture)
{
    auto records = capture.records();
    EXPECT_LE(records.size(), 1u);
    return records.empty() ? std::string() : records[0].message;
}

TEST(RedirectionGuard, relaunches_once_and_remembers_a_policy)
{
    using S = RedirectionGuardState;
    struct {
        char const* name;
        std::optional<uint32_t> flags;
        bool relaunched, remembered;
        DesktopShell shell;
        bool relaunch_works;
        S state;
        StartGoes start;
        int relaunches;
        char const* message; // its beginning; empty for none
    } const cases[] = {
        { "query fails", std::nullopt, false, false, DesktopShell::Unelevated, true, S::Off, StartGoes::On, 0, "" },
        { "audit only", 2u, false, false, DesktopShell::Unelevated, true, S::Off, StartGoes::On, 0, "" },
        { "on: relaunch", 1u, false, false, DesktopShell::Unelevated, true, S::On, StartGoes::Ends, 1,
            "RedirectionGuard is on: started again through the desktop shell" },
        { "on with audit: relaunch", 3u, false, false, DesktopShell::Elevated, true, S::On, StartGoes::Ends, 1,
            "RedirectionGuard is on: started again" },
        { "relaunch fails", 1u, false, false, DesktopShell::Unelevated, false, S::On, StartGoes::On, 1,
            "RedirectionGuard is on and starting again through the desktop shell failed (Access is denied.)" },
        { "no shell", 1u, false, false, DesktopShell::None, true, S::On, StartGoes::On, 0,
            "RedirectionGuard is on (started by an installer?) and there is no desktop shell" },
        // A copy started again never starts a third one.
        { "still on after relaunch", 1u, true, false, DesktopShell::Unelevated, true, S::OnForEveryProgram,
            StartGoes::On, 0, "RedirectionGuard is on, also after starting again" },
        { "remembered", 1u, false, true, DesktopShell::Unelevated, true, S::On, StartGoes::On, 0,
            "RedirectionGuard is on by a policy (remembered)" },
        { "remembered and relaunched", 1u, true, true, DesktopShell::Unelevated, true, S::On, StartGoes::On, 0,
            "RedirectionGuard is on by a policy (remembered)" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture capture;
        FakeFacts facts;
        facts.flags = c.flags;
        facts.relaunched = c.relaunched;
        facts.remembered = c.remembered;
        facts.shell = c.shell;
        facts.relaunch_works = c.relaunch_works;
        auto check = check_redirection_guard(facts);
        EXPECT_EQ(check.state, c.state);
        EXPECT_EQ(check.start, c.start);
        EXPECT_EQ(facts.relaunches, c.relaunches);
        // The log is written out before another copy takes over.
        EXPECT_EQ(facts.flushes, c.start == StartGoes::Ends ? 1 : 0);
        EXPECT_TRUE(only_message(capture).starts_with(c.message)) << only_message(capture);
    }
}

TEST(Elevation, an_elevated_copy_relaunches_or_stays_a_guest)
{
    using E = ElevationShell;
    struct {
        char const* name;
        bool elevated;
        DesktopShell shell;
        bool relaunched;
        ResidentPipe pipe;
        bool relaunch_works;
        StartGoes start;
        bool guest, tried;
        E fact;
        int relaunches;
    } const cases[] = {
        { "not elevated", false, DesktopShell::Unelevated, false, ResidentPipe::Present, true, StartGoes::On, false,
            false, E::RunAsUsual, 0 },
        { "shell elevated too", true, DesktopShell::Elevated, false, ResidentPipe::Absent, true, StartGoes::On, false,
            false, E::RunAsUsual, 0 },
        { "resident copy runs", true, DesktopShell::Unelevated, false, ResidentPipe::Present, true, StartGoes::On, true,
            false, E::ShellUnelevated, 0 },
        { "standard copy started", true, DesktopShell::Unelevated, false, ResidentPipe::Absent, true, StartGoes::Ends,
            false, false, E::ShellUnelevated, 1 },
        { "relaunch fails", true, DesktopShell::Unelevated, false, ResidentPipe::Absent, false, StartGoes::On, true,
            true, E::ShellUnelevated, 1 },
        { "no shell", true, DesktopShell::None, false, ResidentPipe::Absent, true, StartGoes::On, true, true,
            E::NoShell, 0 },
        { "still elevated after relaunch", true, DesktopShell::Unelevated, true, ResidentPipe::Absent, true,
            StartGoes::On, true, true, E::StillElevated, 0 },
        { "still elevated, resident runs", true, DesktopShell::None, true, ResidentPipe::Present, true, StartGoes::On,
            true, false, E::StillElevated, 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture capture;
        FakeFacts facts;
        facts.elevated = c.elevated;
        facts.shell = c.shell;
        facts.relaunched = c.relaunched;
        facts.pipe = c.pipe;
        facts.relaunch_works = c.relaunch_works;
        auto check = check_elevation(facts);
        EXPECT_EQ(check.start, c.start);
        EXPECT_EQ(check.elevated_guest, c.guest);
        EXPECT_EQ(check.relaunch_tried, c.tried);
        EXPECT_EQ(check.shell, c.fact);
        EXPECT_EQ(facts.relaunches, c.relaunches);
        EXPECT_EQ(facts.flushes, c.start == StartGoes::Ends ? 1 : 0);
    }
}

TEST(Elevation, says_why_no_standard_copy_is_started)
{
    struct {
        ElevationShell fact;
        bool relaunch_works;
        bool started;
        char const* message;
    } const cases[] = {
        { ElevationShell::RunAsUsual, true, false, "" },
        { ElevationShell::StillElevated, true, false,
            "started as administrator and no standard copy can be started (StillElevated): running without "
            "residency" },
        { ElevationShell::NoShell, true, false,
            "started as administrator and no standard copy can be started (NoShell): running without residency" },
        { ElevationShell::ShellUnelevated, true, true,
            "started as administrator: started again through the desktop shell" },
        { ElevationShell::ShellUnelevated, false, false,
            "started as administrator, and starting again through the desktop shell failed (Access is denied.): "
            "running without residency" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.message);
        test::LogCapture capture;
        FakeFacts facts;
        facts.relaunch_works = c.relaunch_works;
        EXPECT_EQ(relaunch_unelevated(c.fact, facts), c.started);
        EXPECT_EQ(only_message(capture), c.message);
        for (auto const& record : capture.records())
            EXPECT_EQ(record.target, "vumo_platform::windows::elevation");
    }
}

TEST(Elevation, passes_on_the_arguments_after_the_program_name)
{
    struct {
        std::wstring_view line;
        std::wstring_view rest;
    } const cases[] = {
        { L"vumo.exe", L"" },
        { L"vumo.exe C:\\a", L"C:\\a" },
        { L"vumo.exe  \t \"C:\\Some folder\\\" --new-window", L"\"C:\\Some folder\\\" --new-window" },
        { L"\"C:\\Program Files\\Vumo\\vumo.exe\" --search \"a b\"", L"--search \"a b\"" },
        { L"\"C:\\Program Files\\Vumo\\vumo.exe\"--quit", L"--quit" },
        { L"\"unclosed quote", L"" },
        { L"", L"" },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(command_line_after_program(c.line), c.rest);
    }
}

TEST(StartFacts, finds_a_resident_pipe_even_when_it_is_busy)
{
    std::wstring const name = L"\\\\.\\pipe\\vumo-start-facts-test-" + std::to_wstring(GetCurrentProcessId());
    auto facts = make_windows_start_facts(name);
    EXPECT_EQ(facts->resident_pipe(), ResidentPipe::Absent);

    UniqueKernelHandle server(
        CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr));
    ASSERT_NE(server.get(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(facts->resident_pipe(), ResidentPipe::Present);

    // The one instance taken by a client: the pipe is busy, and still there.
    UniqueKernelHandle client(
        CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(client.get(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(facts->resident_pipe(), ResidentPipe::Present);
}

} // namespace
