// Real starts of vumo.exe meeting over the resident pipe: a standard (not elevated) start becomes
// the resident copy; a later start hands its folder to it and ends without a window of its own;
// --quit ends the resident copy.

#include "platform/handle.h"
#include "platform/testing/child_process.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace vumo {
namespace {

using namespace std::chrono_literals;

void close_windows_of(DWORD process_id)
{
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            if (owner == static_cast<DWORD>(param) && IsWindowVisible(hwnd))
                PostMessageW(hwnd, WM_CLOSE, 0, 0);
            return TRUE;
        },
        static_cast<LPARAM>(process_id));
}

size_t visible_windows_of(DWORD process_id)
{
    struct Search {
        DWORD process_id;
        size_t count = 0;
    } search { process_id };
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            s->count += owner == s->process_id && IsWindowVisible(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.count;
}

bool wait_until(std::chrono::milliseconds limit, auto done)
{
    for (auto deadline = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < deadline;) {
        if (done())
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

// Starts vumo.exe with its log going to standard error, where `process` collects it; with
// `token`, the process runs with that token instead of this process's.
bool start_vumo(test::ChildProcess& process, std::wstring const& arguments, HANDLE token = nullptr)
{
    return process.start(test::command_line(test::program_beside_test(L"vumo.exe"), arguments),
        { .environment = { { L"VUMO_LOG_STDERR", L"" } }, .token = token });
}

// The standard-user token behind this process's elevated one; none when there is no such token
// or it cannot start processes.
UniqueKernelHandle standard_user_token()
{
    UniqueKernelHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()))
        return {};
    TOKEN_LINKED_TOKEN linked {};
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenLinkedToken, &linked, sizeof(linked), &size))
        return {};
    UniqueKernelHandle limited(linked.LinkedToken);
    UniqueKernelHandle primary;
    if (!DuplicateTokenEx(limited.get(), TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation, TokenPrimary, primary.put()))
        return {};
    return primary;
}

TEST(ResidentStart, ALaterStartHandsItsFolderToTheResidentCopyAndQuitEndsIt)
{
    auto const token = standard_user_token();
    if (!token)
        GTEST_SKIP() << "no standard-user token to start a copy that may become resident";

    test::ChildProcess resident;
    ASSERT_TRUE(start_vumo(resident, L"C:\\", token.get())) << GetLastError();
    ASSERT_TRUE(wait_until(30s, [&] { return resident.wrote("INFO  vumo_app] resident mode"); })) << resident.output();
    ASSERT_TRUE(wait_until(30s, [&] { return visible_windows_of(resident.id()) == 1; }));

    // An elevated start (this process's token) delivers to the standard resident copy and ends.
    test::ChildProcess second;
    ASSERT_TRUE(start_vumo(second, L"C:\\windows"));
    EXPECT_EQ(second.wait(30s), 0u) << second.output();
    EXPECT_FALSE(second.wrote("standalone mode")) << second.output();
    EXPECT_TRUE(wait_until(30s, [&] { return resident.wrote("request: open C:\\windows"); })) << resident.output();
    EXPECT_TRUE(wait_until(30s, [&] { return visible_windows_of(resident.id()) == 2; }))
        << "the resident copy opened no window for the request";

    // With its windows closed the resident copy stays, out of the way.
    close_windows_of(resident.id());
    EXPECT_TRUE(wait_until(30s, [&] { return resident.wrote("no window open: freed caches"); })) << resident.output();
    EXPECT_FALSE(resident.wait(0ms)) << "the resident copy ended with its last window";

    test::ChildProcess quit;
    ASSERT_TRUE(start_vumo(quit, L"--quit"));
    EXPECT_EQ(quit.wait(30s), 0u);
    EXPECT_TRUE(quit.wrote("INFO  vumo_app] --quit: resident Vumo gone")) << quit.output();
    EXPECT_EQ(resident.wait(15s), 0u) << "the resident copy is still running";
    EXPECT_TRUE(resident.wrote("request: quit")) << resident.output();
}

TEST(ResidentStart, QuitWithoutAResidentCopySaysItIsGone)
{
    test::ChildProcess quit;
    ASSERT_TRUE(start_vumo(quit, L"--quit"));
    EXPECT_EQ(quit.wait(30s), 0u);
    EXPECT_TRUE(quit.wrote("INFO  vumo_app] --quit: resident Vumo gone")) << quit.output();
    EXPECT_FALSE(quit.wrote("standalone mode")) << "--quit opened the application";
}

} // namespace
} // namespace vumo
