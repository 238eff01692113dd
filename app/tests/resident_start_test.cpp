// Real starts of vumo.exe meeting over the resident pipe: a standard (not elevated) start becomes
// the resident copy; a later start hands its folder to it and ends without a window of its own;
// --quit ends the resident copy.

#include "platform/handle.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vumo {
namespace {

using namespace std::chrono_literals;

std::wstring vumo_exe()
{
    wchar_t self[MAX_PATH];
    DWORD const n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, n);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"vumo.exe";
}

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

// A started vumo.exe whose log (to standard error) is collected.
class VumoProcess {
public:
    // With `token`, the process runs with that token instead of this process's.
    bool start(std::wstring const& arguments, HANDLE token = nullptr)
    {
        SECURITY_ATTRIBUTES inherit { sizeof(inherit), nullptr, TRUE };
        UniqueFile write_end;
        if (!CreatePipe(m_read_end.put(), write_end.put(), &inherit, 0))
            return false;
        SetHandleInformation(m_read_end.get(), HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup { sizeof(startup) };
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = write_end.get();
        startup.hStdError = write_end.get();
        std::wstring command = L"\"" + vumo_exe() + L"\" " + arguments;
        PROCESS_INFORMATION info {};
        SetEnvironmentVariableW(L"VUMO_LOG_STDERR", L"");
        bool const started = token
            ? CreateProcessAsUserW(
                token, nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)
            : CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info);
        SetEnvironmentVariableW(L"VUMO_LOG_STDERR", nullptr);
        if (!started)
            return false;
        m_process.reset(info.hProcess);
        CloseHandle(info.hThread);
        m_id = info.dwProcessId;
        // The log is read on a thread of its own, so that a full pipe never holds the process. It
        // stops once the process has ended and nothing is left, not at the end of the pipe: the
        // desktop process that Wine starts for the first window may hold a copy of the write end.
        m_reader = std::jthread([this] {
            char buffer[4096];
            for (;;) {
                DWORD available = 0;
                if (!PeekNamedPipe(m_read_end.get(), nullptr, 0, nullptr, &available, nullptr))
                    return;
                if (available == 0) {
                    if (WaitForSingleObject(m_process.get(), 20) == WAIT_OBJECT_0) {
                        if (PeekNamedPipe(m_read_end.get(), nullptr, 0, nullptr, &available, nullptr) && available)
                            continue;
                        return;
                    }
                    continue;
                }
                DWORD read = 0;
                if (!ReadFile(m_read_end.get(), buffer, std::min<DWORD>(available, sizeof(buffer)), &read, nullptr))
                    return;
                std::lock_guard lock(m_mutex);
                m_output.append(buffer, read);
            }
        });
        return true;
    }
    ~VumoProcess()
    {
        if (m_process && WaitForSingleObject(m_process.get(), 0) == WAIT_TIMEOUT)
            TerminateProcess(m_process.get(), 1);
    }
    DWORD id() const { return m_id; }
    // The exit code, or none when the process is still running after `limit`.
    std::optional<DWORD> wait(std::chrono::milliseconds limit)
    {
        if (WaitForSingleObject(m_process.get(), static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0)
            return std::nullopt;
        DWORD code = 1;
        GetExitCodeProcess(m_process.get(), &code);
        if (m_reader.joinable())
            m_reader.join();
        return code;
    }
    std::string output()
    {
        std::lock_guard lock(m_mutex);
        return m_output;
    }
    bool logged(std::string_view text) { return output().find(text) != std::string::npos; }

private:
    UniqueKernelHandle m_process;
    DWORD m_id = 0;
    UniqueFile m_read_end;
    std::mutex m_mutex;
    std::string m_output;
    std::jthread m_reader;
};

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

    VumoProcess resident;
    ASSERT_TRUE(resident.start(L"C:\\", token.get())) << GetLastError();
    ASSERT_TRUE(wait_until(30s, [&] { return resident.logged("INFO  vumo_app] resident mode"); })) << resident.output();
    ASSERT_TRUE(wait_until(30s, [&] { return visible_windows_of(resident.id()) == 1; }));

    // An elevated start (this process's token) delivers to the standard resident copy and ends.
    VumoProcess second;
    ASSERT_TRUE(second.start(L"C:\\windows"));
    EXPECT_EQ(second.wait(30s), 0u) << second.output();
    EXPECT_FALSE(second.logged("standalone mode")) << second.output();
    EXPECT_TRUE(wait_until(30s, [&] { return resident.logged("request: open C:\\windows"); })) << resident.output();
    EXPECT_TRUE(wait_until(30s, [&] { return visible_windows_of(resident.id()) == 2; }))
        << "the resident copy opened no window for the request";

    // With its windows closed the resident copy stays, out of the way.
    close_windows_of(resident.id());
    EXPECT_TRUE(wait_until(30s, [&] { return resident.logged("no window open: freed caches"); })) << resident.output();
    EXPECT_FALSE(resident.wait(0ms)) << "the resident copy ended with its last window";

    VumoProcess quit;
    ASSERT_TRUE(quit.start(L"--quit"));
    EXPECT_EQ(quit.wait(30s), 0u);
    EXPECT_TRUE(quit.logged("INFO  vumo_app] --quit: resident Vumo gone")) << quit.output();
    EXPECT_EQ(resident.wait(15s), 0u) << "the resident copy is still running";
    EXPECT_TRUE(resident.logged("request: quit")) << resident.output();
}

TEST(ResidentStart, QuitWithoutAResidentCopySaysItIsGone)
{
    VumoProcess quit;
    ASSERT_TRUE(quit.start(L"--quit"));
    EXPECT_EQ(quit.wait(30s), 0u);
    EXPECT_TRUE(quit.logged("INFO  vumo_app] --quit: resident Vumo gone")) << quit.output();
    EXPECT_FALSE(quit.logged("standalone mode")) << "--quit opened the application";
}

} // namespace
} // namespace vumo
