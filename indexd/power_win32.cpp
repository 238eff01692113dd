#include "indexd/cli.h"
#include "indexd/power.h"
#include "platform/log.h"

#include <windows.h>

namespace vumo::indexd {

namespace {

constexpr std::string_view log_target = "vumo_indexd::power";

// The process information classes and records, declared here because the toolchain's headers
// predate them.
constexpr int process_memory_priority_class = 0;
constexpr int process_power_throttling_class = 4;
constexpr ULONG power_throttling_version = 1;
constexpr ULONG throttle_execution_speed = 0x1;
constexpr ULONG ignore_timer_resolution = 0x4;
constexpr ULONG memory_priority_low = 2;

struct PowerThrottlingState {
    ULONG version;
    ULONG control_mask;
    ULONG state_mask;
};

struct MemoryPriorityInformation {
    ULONG memory_priority;
};

using SetProcessInformationFn = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);

// Looked up at run time: older systems lack the call, and a missing import would stop the
// program from loading at all.
SetProcessInformationFn set_process_information()
{
    HMODULE const kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel ? reinterpret_cast<SetProcessInformationFn>(
               reinterpret_cast<void*>(GetProcAddress(kernel, "SetProcessInformation")))
                  : nullptr;
}

template<class Record> DWORD set_information(SetProcessInformationFn set, int info_class, Record record)
{
    if (!set)
        return ERROR_PROC_NOT_FOUND;
    if (!set(GetCurrentProcess(), info_class, &record, sizeof(record)))
        return GetLastError();
    return ERROR_SUCCESS;
}

} // namespace

void lower_process_weight()
{
    auto const set = set_process_information();
    ULONG const throttled = throttle_execution_speed | ignore_timer_resolution;
    if (DWORD const error = set_information(set, process_power_throttling_class,
            PowerThrottlingState { power_throttling_version, throttled, throttled });
        error != ERROR_SUCCESS)
        VUMO_LOG_INFO(log_target, "EcoQoS not available: {}", windows_error_text(error));
    if (DWORD const error
        = set_information(set, process_memory_priority_class, MemoryPriorityInformation { memory_priority_low });
        error != ERROR_SUCCESS)
        VUMO_LOG_INFO(log_target, "cannot lower memory priority: {}", windows_error_text(error));
}

} // namespace vumo::indexd
