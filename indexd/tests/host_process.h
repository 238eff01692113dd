#pragma once

// Runs the daemon's command line in its own process (indexd_host.exe beside the test program)
// and collects what it wrote to its standard output and error.

#include "platform/environment.h"
#include "platform/handle.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace vumo::indexd::test {

struct HostRun {
    uint32_t exit_code = 0;
    std::string output;
};

inline std::string host_path()
{
    std::string const self = executable_path();
    return self.substr(0, self.find_last_of('\\')) + "\\indexd_host.exe";
}

inline HostRun run_program(std::string const& program, std::string_view arguments)
{
    SECURITY_ATTRIBUTES inherit { sizeof(inherit), nullptr, TRUE };
    HANDLE read_raw = nullptr, write_raw = nullptr;
    if (!CreatePipe(&read_raw, &write_raw, &inherit, 0)) {
        ADD_FAILURE() << "CreatePipe";
        return {};
    }
    UniqueKernelHandle const read_end(read_raw);
    UniqueKernelHandle write_end(write_raw);
    SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = write_end.get();
    startup.hStdError = write_end.get();
    std::wstring line = to_wide_nul("\"" + program + "\" " + std::string(arguments));
    PROCESS_INFORMATION info {};
    if (!CreateProcessW(
            nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info)) {
        ADD_FAILURE() << "cannot start " << program;
        return {};
    }
    UniqueKernelHandle const process(info.hProcess);
    UniqueKernelHandle const thread(info.hThread);
    write_end.reset();

    HostRun run;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(read_end.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0)
        run.output.append(buffer, read);
    if (WaitForSingleObject(process.get(), 60'000) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 99);
        ADD_FAILURE() << "the daemon's command did not end: " << arguments;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    run.exit_code = code;
    return run;
}

inline HostRun run_host(std::string_view arguments)
{
    return run_program(host_path(), "--indexd " + std::string(arguments));
}

} // namespace vumo::indexd::test
