// Starts vumo.exe as a user would and checks that it comes up, says what it opened, and ends
// cleanly when its window is closed.

#include "app/version.h"
#include "platform/testing/child_process.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

using namespace vumo;
using namespace std::chrono_literals;

namespace {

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
    test::ChildProcess vumo;
    ASSERT_TRUE(vumo.start(test::command_line(test::program_beside_test(L"vumo.exe"), L"C:\\"),
        { .environment = { { L"VUMO_LOG_STDERR", L"" } } }));

    HWND window = nullptr;
    for (auto deadline = std::chrono::steady_clock::now() + 30s;
         !window && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(50ms);
        window = window_of_process(vumo.id());
        ASSERT_TRUE(vumo.running()) << "vumo.exe ended early";
    }
    ASSERT_NE(window, nullptr) << "vumo.exe showed no window";
    // The title names the folder the window shows once its workspace has drawn; the window may
    // be found before that first frame.
    wchar_t title[64] {};
    for (auto deadline = std::chrono::steady_clock::now() + 30s;
         std::wstring_view(title) != L"C:\\ - Vumo" && std::chrono::steady_clock::now() < deadline;) {
        GetWindowTextW(window, title, 64);
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_STREQ(title, L"C:\\ - Vumo");

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(vumo.wait(30s), 0u);

    std::string const output = vumo.output();
    auto const start_line = "INFO  vumo_app::crashlog] main started (" + std::string(app::version_text()) + " ";
    EXPECT_NE(output.find(start_line), std::string::npos) << output;
    EXPECT_NE(output.find("vumo.exe)"), std::string::npos) << output;
    // Under Wine the process is elevated and there is no desktop shell: it runs without the pipe.
    EXPECT_NE(output.find("INFO  vumo_app] standalone mode"), std::string::npos) << output;
}
