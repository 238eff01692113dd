#include "platform/handle.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/test_helper_process.h"
#include "platform/utf.h"

#include <windows.h>

#include <memory>

namespace vumo::test {

std::optional<int> run_test_helper(
    std::string_view test_name, std::vector<std::pair<std::string, std::string>> const& environment)
{
    std::vector<std::unique_ptr<EnvVarGuard>> guards;
    for (auto const& [name, value] : environment)
        guards.push_back(std::make_unique<EnvVarGuard>(name, value));

    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(program) + L"\" --gtest_also_run_disabled_tests --gtest_filter="
        + to_wide_nul(test_name).c_str();
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return std::nullopt;
    UniqueKernelHandle process_handle(process.hProcess);
    UniqueKernelHandle thread_handle(process.hThread);
    if (WaitForSingleObject(process_handle.get(), 60'000) != WAIT_OBJECT_0) {
        TerminateProcess(process_handle.get(), 1);
        WaitForSingleObject(process_handle.get(), 10'000);
        return std::nullopt;
    }
    DWORD code = 0;
    if (!GetExitCodeProcess(process_handle.get(), &code))
        return std::nullopt;
    return static_cast<int>(code);
}

} // namespace vumo::test
