#include "fileops/tests/file_holder.h"
#include "platform/utf.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>

namespace vumo::fileops::test {

namespace {

std::wstring event_name(uint32_t pid, int serial, char const* what)
{
    return to_wide_nul(fmt::format("Local\\vumo-file-holder-{}-{}-{}", pid, serial, what));
}

} // namespace

FileHolder::FileHolder(std::string path)
{
    static int s_serial = 0;
    int const serial = ++s_serial;
    DWORD const self = GetCurrentProcessId();
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, event_name(self, serial, "ready").c_str());
    m_release = CreateEventW(nullptr, TRUE, FALSE, event_name(self, serial, "release").c_str());
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring command
        = L"\"" + std::wstring(exe) + L"\" --gtest_also_run_disabled_tests --gtest_filter=FileHolder.DISABLED_HoldFile";
    // The child runs its one hidden test whatever shard of the suite this process runs.
    wchar_t total[32] = {};
    wchar_t index[32] = {};
    bool const sharded = GetEnvironmentVariableW(L"GTEST_TOTAL_SHARDS", total, 32) > 0;
    GetEnvironmentVariableW(L"GTEST_SHARD_INDEX", index, 32);
    SetEnvironmentVariableW(L"GTEST_TOTAL_SHARDS", nullptr);
    SetEnvironmentVariableW(L"GTEST_SHARD_INDEX", nullptr);
    SetEnvironmentVariableW(L"VUMO_HOLD_FILE", to_wide_nul(path).c_str());
    SetEnvironmentVariableW(L"VUMO_HOLD_EVENTS", to_wide_nul(fmt::format("{}-{}", self, serial)).c_str());
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    if (CreateProcessW(
            nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process)) {
        CloseHandle(process.hThread);
        m_process = process.hProcess;
        m_pid = process.dwProcessId;
        HANDLE waits[2] = { ready, process.hProcess };
        m_held = WaitForMultipleObjects(2, waits, FALSE, 120000) == WAIT_OBJECT_0;
    }
    SetEnvironmentVariableW(L"VUMO_HOLD_FILE", nullptr);
    SetEnvironmentVariableW(L"VUMO_HOLD_EVENTS", nullptr);
    if (sharded) {
        SetEnvironmentVariableW(L"GTEST_TOTAL_SHARDS", total);
        SetEnvironmentVariableW(L"GTEST_SHARD_INDEX", index);
    }
    CloseHandle(ready);
}

FileHolder::~FileHolder()
{
    SetEvent(m_release);
    if (m_process) {
        WaitForSingleObject(m_process, 120000);
        CloseHandle(m_process);
    }
    CloseHandle(m_release);
}

// The holder's side: opens the file named by VUMO_HOLD_FILE without sharing, says so, and keeps
// it open until released (or two minutes pass).
TEST(FileHolder, DISABLED_HoldFile)
{
    char const* path = std::getenv("VUMO_HOLD_FILE");
    char const* events = std::getenv("VUMO_HOLD_EVENTS");
    ASSERT_TRUE(path && events);
    HANDLE file = CreateFileW(to_wide_nul(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    auto const name
        = [&](char const* what) { return to_wide_nul(fmt::format("Local\\vumo-file-holder-{}-{}", events, what)); };
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, name("ready").c_str());
    HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, name("release").c_str());
    ASSERT_TRUE(ready && release);
    SetEvent(ready);
    WaitForSingleObject(release, 120000);
    CloseHandle(file);
    CloseHandle(ready);
    CloseHandle(release);
}

} // namespace vumo::fileops::test
