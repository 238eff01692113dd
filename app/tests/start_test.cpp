// Starts vumo.exe as a user would and checks that it comes up, says what it opened, and ends
// cleanly when its window is closed.

#include "app/version.h"
#include "platform/handle.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

using namespace vumo;
using namespace std::chrono_literals;

namespace {

std::wstring vumo_exe_path()
{
    wchar_t self[MAX_PATH];
    DWORD const n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, n);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"vumo.exe";
}

struct FindWindow {
    DWORD process_id;
    HWND found = nullptr;
};

HWND window_of_process(DWORD process_id)
{
    FindWindow search { process_id };
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<FindWindow*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            if (owner == s->process_id && IsWindowVisible(hwnd)) {
                s->found = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace

TEST(Start, OpensAWindowLogsTheStartAndEndsWithZeroWhenClosed)
{
    SECURITY_ATTRIBUTES inherit { sizeof(inherit), nullptr, TRUE };
    UniqueFile read_end, write_end;
    ASSERT_TRUE(CreatePipe(read_end.put(), write_end.put(), &inherit, 0));
    SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup { sizeof(startup) };
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = write_end.get();
    startup.hStdError = write_end.get();
    SetEnvironmentVariableW(L"VUMO_LOG_STDERR", L"");
    std::wstring command = L"\"" + vumo_exe_path() + L"\" C:\\";
    PROCESS_INFORMATION info {};
    bool const started
        = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info);
    SetEnvironmentVariableW(L"VUMO_LOG_STDERR", nullptr);
    ASSERT_TRUE(started) << "cannot start " << to_utf8(command) << ": " << GetLastError();
    UniqueKernelHandle process(info.hProcess), thread(info.hThread);
    write_end.reset();

    HWND window = nullptr;
    for (auto deadline = std::chrono::steady_clock::now() + 30s;
         !window && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(50ms);
        window = window_of_process(info.dwProcessId);
        ASSERT_EQ(WaitForSingleObject(process.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "vumo.exe ended early";
    }
    ASSERT_NE(window, nullptr) << "vumo.exe showed no window";
    wchar_t title[64] {};
    GetWindowTextW(window, title, 64);
    EXPECT_STREQ(title, L"Vumo");

    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(process.get(), 30'000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD exit_code = 1;
    GetExitCodeProcess(process.get(), &exit_code);
    EXPECT_EQ(exit_code, 0u);

    std::string output;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(read_end.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0)
        output.append(buffer, read);
    auto const start_line = "INFO  vumo_app::crashlog] main started (" + std::string(app::version_text()) + " ";
    EXPECT_NE(output.find(start_line), std::string::npos) << output;
    EXPECT_NE(output.find("vumo.exe)"), std::string::npos) << output;
    // Under Wine the process is elevated and there is no desktop shell: it runs without the pipe.
    EXPECT_NE(output.find("INFO  vumo_app] standalone mode"), std::string::npos) << output;
}
