#include "platform/error.h"
#include "platform/handle.h"
#include "platform/log.h"
#include "platform/once.h"
#include "platform/os_error.h"
#include "platform/utf.h"
#include "platform/windows/power_throttling.h"
#include "platform/windows/process.h"

#include <windows.h>

#include <atomic>

namespace vumo {

namespace {

constexpr char const* log_target = "vumo_platform::windows::process";

std::string windows_error_text(DWORD code)
{
    return log_text_for_os_error(hresult_from_win32(code), os_error_from_win32(code).message);
}

// The application's job: made once, never closed, so that its end (the process's) ends the
// helpers in it. Null when it could not be made or configured.
HANDLE app_job()
{
    static OnceCell<HANDLE> s_job;
    return s_job.get_or_init([]() -> HANDLE {
        UniqueKernelHandle job(CreateJobObjectW(nullptr, nullptr));
        if (!job)
            return nullptr;
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits)))
            return nullptr;
        return job.release();
    });
}

BOOL CALLBACK find_own_visible_window(HWND window, LPARAM found)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == GetCurrentProcessId() && IsWindowVisible(window)) {
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
    }
    return TRUE;
}

bool usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

std::atomic<CrashWriter> g_crash_writer = nullptr;

} // namespace

void assign_to_app_job(void* process)
{
    HANDLE const job = app_job();
    if (!job)
        return;
    if (!AssignProcessToJobObject(job, static_cast<HANDLE>(process)))
        VUMO_LOG_INFO(log_target, "thumbnail host: not in a job ({}); it may outlive Vumo if stuck",
            windows_error_text(GetLastError()));
}

void wait_for_process(uint32_t process_id, std::chrono::milliseconds limit)
{
    UniqueKernelHandle process(OpenProcess(SYNCHRONIZE, FALSE, process_id));
    if (!process)
        return;
    WaitForSingleObject(process.get(), static_cast<DWORD>(limit.count()));
}

bool own_visible_window_exists()
{
    bool found = false;
    EnumWindows(find_own_visible_window, reinterpret_cast<LPARAM>(&found));
    return found;
}

bool attach_parent_console()
{
    if (usable(GetStdHandle(STD_OUTPUT_HANDLE)))
        return false;
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return false;
    if (usable(GetStdHandle(STD_OUTPUT_HANDLE)))
        return true;
    // Attached, but the standard handles still point nowhere: open the console's output ourselves.
    // The handle lives as long as the process.
    HANDLE const console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (!usable(console))
        return true;
    if (!SetStdHandle(STD_OUTPUT_HANDLE, console))
        VUMO_LOG_DEBUG(log_target, "could not point stdout at the console: {}", windows_error_text(GetLastError()));
    if (!SetStdHandle(STD_ERROR_HANDLE, console))
        VUMO_LOG_DEBUG(log_target, "could not point stderr at the console: {}", windows_error_text(GetLastError()));
    return true;
}

void set_memory_priority(bool low)
{
    if (auto set = set_process_memory_priority(low ? MemoryPriority::Low : MemoryPriority::Normal); !set)
        VUMO_LOG_DEBUG(log_target, "could not set memory priority: {}", windows_error_text(set.error().win32_code()));
}

void set_background_priority(bool background)
{
    set_memory_priority(background);
    if (auto set
        = set_process_throttling(background ? ProcessThrottling::ExecutionSpeed : ProcessThrottling::SystemDecides);
        !set)
        VUMO_LOG_DEBUG(log_target, "could not set power throttling: {}", windows_error_text(set.error().win32_code()));
}

void install_crash_filter(CrashWriter writer)
{
    g_crash_writer.store(writer);
    SetUnhandledExceptionFilter(crash_log_exception_filter);
}

long __stdcall crash_log_exception_filter(_EXCEPTION_POINTERS* pointers)
{
    uint32_t code = 0;
    uint64_t address = 0;
    if (pointers && pointers->ExceptionRecord) {
        code = pointers->ExceptionRecord->ExceptionCode;
        address = reinterpret_cast<uint64_t>(pointers->ExceptionRecord->ExceptionAddress);
    }
    HMODULE module = nullptr;
    std::optional<std::string> file;
    if (address
        && GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(address), &module)) {
        wchar_t name[520] = {};
        DWORD const length = GetModuleFileNameW(module, name, std::size(name));
        file = to_utf8(std::wstring_view(name, std::min<size_t>(length, std::size(name))));
    }
    if (auto writer = g_crash_writer.load()) {
        auto const text = crash_module_text(file, address, reinterpret_cast<uint64_t>(module));
        writer(code, address, text);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

Elevation process_is_elevated(void* process)
{
    UniqueKernelHandle token;
    if (!OpenProcessToken(static_cast<HANDLE>(process), TOKEN_QUERY, token.put()))
        return Elevation::Unknown;
    TOKEN_ELEVATION elevation {};
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof(elevation), &size))
        return Elevation::Unknown;
    return elevation.TokenIsElevated ? Elevation::Elevated : Elevation::NotElevated;
}

} // namespace vumo
