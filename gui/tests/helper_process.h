#pragma once

// Helper programs built beside the test programs act as "another process" towards a window of
// the test: they drop files on it or send it messages. Their calls come into the test's UI
// thread, so its loop must turn while they run.

#include "gui/app/app.h"
#include "gui/platform/win32/win32_platform.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>

namespace vumo::gui::test {

// The helper program `name` in the test program's own folder.
inline std::wstring helper_program_path(std::wstring const& name)
{
    std::wstring path(MAX_PATH, L'\0');
    DWORD const length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

// Runs `program` with `arguments` while the loop turns; its exit code, or none when it had to be
// stopped after 30 s.
inline std::optional<DWORD> run_helper_process(
    Win32Platform& platform, App& app, std::wstring const& program, std::wstring const& arguments)
{
    std::wstring command = L"\"" + helper_program_path(program) + L"\" " + arguments;
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        ADD_FAILURE() << "CreateProcessW " << GetLastError();
        return std::nullopt;
    }
    CloseHandle(process.hThread);
    bool const ended = platform.run_until(
        app, [&] { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; }, std::chrono::seconds(30));
    if (!ended)
        TerminateProcess(process.hProcess, 99);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return ended ? std::optional<DWORD>(code) : std::nullopt;
}

} // namespace vumo::gui::test
