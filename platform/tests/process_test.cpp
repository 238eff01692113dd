#include "platform/windows/process.h"

#include "platform/testing/log_capture.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

using namespace vumo;
using namespace std::chrono_literals;

namespace {

constexpr char const* pid_file_variable = "VUMO_TEST_CHILD_PID_FILE";

std::wstring own_program()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// This test program again, running one of the helper cases below.
PROCESS_INFORMATION start_helper(std::string_view test_name)
{
    auto command = L"\"" + own_program() + L"\" --gtest_also_run_disabled_tests --gtest_filter=ProcessHelper."
        + to_wide_nul(test_name);
    STARTUPINFOW startup { sizeof(startup) };
    PROCESS_INFORMATION process {};
    if (!CreateProcessW(
            nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process))
        return {};
    return process;
}

void close_process(PROCESS_INFORMATION const& process)
{
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// Starts the sleeping helper, puts it in the job when asked, writes its id where the test said,
// and ends: the process that ran this has ended by the time the test reads the id.
void start_sleeper_and_end(bool in_job)
{
    char const* const pid_file = std::getenv(pid_file_variable);
    ASSERT_TRUE(pid_file);
    auto const child = start_helper("DISABLED_Sleep");
    ASSERT_TRUE(child.hProcess);
    if (in_job)
        assign_to_app_job(child.hProcess);
    std::ofstream(pid_file) << child.dwProcessId;
    close_process(child);
}

// The helper's child's fate: true when it ended within the time.
bool child_ends_with_its_parent(test::TempDir const& dir, std::string_view parent_case, DWORD wait_ms)
{
    auto const pid_file = dir.join("child.pid");
    test::EnvVarGuard const variable(pid_file_variable, pid_file);
    auto const parent = start_helper(parent_case);
    EXPECT_TRUE(parent.hProcess);
    if (!parent.hProcess)
        return false;
    EXPECT_EQ(WaitForSingleObject(parent.hProcess, 60'000), WAIT_OBJECT_0);
    close_process(parent);

    DWORD child_id = 0;
    std::ifstream(pid_file) >> child_id;
    EXPECT_NE(child_id, 0u);
    HANDLE child = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, child_id);
    if (!child)
        return true; // gone already
    bool const ended = WaitForSingleObject(child, wait_ms) == WAIT_OBJECT_0;
    if (!ended)
        TerminateProcess(child, 1);
    CloseHandle(child);
    return ended;
}

struct Crash {
    uint32_t code = 0;
    uint64_t address = 0;
    std::string module;
    bool called = false;
};
Crash g_crash;

void record_crash(uint32_t code, uint64_t address, std::string_view module)
{
    g_crash = { code, address, std::string(module), true };
}

} // namespace

TEST(ProcessHelper, DISABLED_Sleep) { Sleep(60'000); }

TEST(ProcessHelper, DISABLED_StartChildInJobAndEnd) { start_sleeper_and_end(true); }

TEST(ProcessHelper, DISABLED_StartChildAndEnd) { start_sleeper_and_end(false); }

TEST(Process, AChildInTheJobEndsWithTheApplication)
{
    test::TempDir dir;
    EXPECT_TRUE(child_ends_with_its_parent(dir, "DISABLED_StartChildInJobAndEnd", 10'000));
    // Outside the job the child outlives its parent (and is ended by the test).
    EXPECT_FALSE(child_ends_with_its_parent(dir, "DISABLED_StartChildAndEnd", 1'000));
}

TEST(Process, AFailedAssignmentIsLoggedOnce)
{
    test::LogCapture log;
    assign_to_app_job(nullptr);
    auto const lines = log.starting_with("thumbnail host: not in a job (");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, log::Level::Info);
    EXPECT_EQ(lines[0].target, "vumo_platform::windows::process");
    EXPECT_TRUE(lines[0].message.ends_with("); it may outlive Vumo if stuck")) << lines[0].message;
}

TEST(Process, WaitsForAProcessAtMostTheLimit)
{
    // An id no process has returns without waiting out its limit (by far, on a busy machine too).
    auto start = std::chrono::steady_clock::now();
    wait_for_process(0xFFFFFFF0u, 30s);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);

    start = std::chrono::steady_clock::now();
    wait_for_process(GetCurrentProcessId(), 300ms);
    auto const waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 250ms);
    EXPECT_LT(waited, 3s);
}

TEST(Process, RedirectedOutputIsKept)
{
    // Under the test runner the standard output goes to a pipe or file already.
    HANDLE const before = GetStdHandle(STD_OUTPUT_HANDLE);
    if (before == nullptr || before == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "no standard output here";
    EXPECT_FALSE(attach_parent_console());
    EXPECT_EQ(GetStdHandle(STD_OUTPUT_HANDLE), before);
}

TEST(Process, BackgroundModeOnAndOffEndsAtNormalMemoryPriority)
{
    test::LogCapture log("debug");
    set_background_priority(true);
    set_background_priority(false);
    MEMORY_PRIORITY_INFORMATION priority {};
    // Looked up: Wine exports no GetProcessInformation, and a call to the stub ends the process.
    auto const get_information = reinterpret_cast<decltype(&GetProcessInformation)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetProcessInformation")));
    if (get_information && get_information(GetCurrentProcess(), ProcessMemoryPriority, &priority, sizeof(priority))) {
        EXPECT_EQ(priority.MemoryPriority, static_cast<ULONG>(MEMORY_PRIORITY_NORMAL));
    } else {
        // A system without these settings says so at debug level, once per call, and goes on.
        EXPECT_EQ(log.starting_with("could not set memory priority: ").size(), 2u);
        for (auto const& line : log.starting_with("could not set"))
            EXPECT_EQ(line.level, log::Level::Debug);
    }
}

TEST(Process, ACrashIsHandedToTheWriterWithItsModule)
{
    EXPECT_EQ(crash_module_text("C:\\Vumo\\vumo.exe", 0x140001A2Bu, 0x140000000u), "C:\\Vumo\\vumo.exe+0x1A2B");
    EXPECT_EQ(crash_module_text(std::nullopt, 0x1234, 0), "?");

    auto* const previous = SetUnhandledExceptionFilter(nullptr);
    install_crash_filter(record_crash);

    // An address inside this program.
    auto const address = reinterpret_cast<void*>(&record_crash);
    EXCEPTION_RECORD record {};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    record.ExceptionAddress = address;
    EXCEPTION_POINTERS pointers { &record, nullptr };
    g_crash = {};
    EXPECT_EQ(crash_log_exception_filter(&pointers), EXCEPTION_CONTINUE_SEARCH);
    ASSERT_TRUE(g_crash.called);
    EXPECT_EQ(g_crash.code, EXCEPTION_ACCESS_VIOLATION);
    EXPECT_EQ(g_crash.address, reinterpret_cast<uint64_t>(address));
    auto const base = reinterpret_cast<uint64_t>(GetModuleHandleW(nullptr));
    EXPECT_EQ(
        g_crash.module, fmt::format("{}+0x{:X}", to_utf8(own_program()), reinterpret_cast<uint64_t>(address) - base));

    g_crash = {};
    EXPECT_EQ(crash_log_exception_filter(nullptr), EXCEPTION_CONTINUE_SEARCH);
    EXPECT_EQ(g_crash.code, 0u);
    EXPECT_EQ(g_crash.address, 0u);
    EXPECT_EQ(g_crash.module, "?");

    install_crash_filter(nullptr);
    SetUnhandledExceptionFilter(previous);
}

TEST(Process, ElevationOfAProcess)
{
    EXPECT_NE(process_is_elevated(GetCurrentProcess()), Elevation::Unknown);
    EXPECT_EQ(process_is_elevated(nullptr), Elevation::Unknown);
}

TEST(Process, FindsItsOwnVisibleWindow)
{
    HWND window = CreateWindowExW(0, L"STATIC", L"probe", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
        GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(window);
    ShowWindow(window, SW_SHOW);
    EXPECT_TRUE(own_visible_window_exists());
    ShowWindow(window, SW_HIDE);
    DestroyWindow(window);
}
