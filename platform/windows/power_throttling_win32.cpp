#include "platform/system_dll.h"
#include "platform/windows/power_throttling.h"

#include <windows.h>

namespace vumo {

namespace {

// THREAD_POWER_THROTTLING_STATE and its information class, which the headers lack along with the
// call.
struct ThreadPowerThrottlingState {
    ULONG version;
    ULONG control_mask;
    ULONG state_mask;
};
constexpr int thread_power_throttling_class = 3;
constexpr ULONG thread_power_throttling_version = 1;
constexpr ULONG thread_throttle_execution_speed = 0x1;

using SetThreadInformationFn = BOOL(WINAPI*)(HANDLE, int, void*, DWORD);

SetThreadInformationFn set_thread_information()
{
    static auto const fn
        = reinterpret_cast<SetThreadInformationFn>(system_dll_function("kernel32.dll", "SetThreadInformation"));
    return fn;
}

template<class Record> Result<void> set_process_information(PROCESS_INFORMATION_CLASS info_class, Record record)
{
    if (!SetProcessInformation(GetCurrentProcess(), info_class, &record, sizeof(record)))
        return Error::from_win32(GetLastError(), "SetProcessInformation");
    return {};
}

} // namespace

Result<void> set_process_throttling(ProcessThrottling throttling)
{
    PROCESS_POWER_THROTTLING_STATE state {};
    state.Version = PROCESS_POWER_THROTTLING_CURRENT_VERSION;
    switch (throttling) {
    case ProcessThrottling::SystemDecides:
        state.ControlMask = 0;
        break;
    case ProcessThrottling::ExecutionSpeed:
        state.ControlMask = PROCESS_POWER_THROTTLING_EXECUTION_SPEED;
        break;
    case ProcessThrottling::ExecutionSpeedAndTimer:
        state.ControlMask = PROCESS_POWER_THROTTLING_EXECUTION_SPEED | PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION;
        break;
    }
    // The same bits in both masks: the system is told to throttle exactly these.
    state.StateMask = state.ControlMask;
    return set_process_information(ProcessPowerThrottling, state);
}

Result<void> set_process_memory_priority(MemoryPriority priority)
{
    MEMORY_PRIORITY_INFORMATION information {};
    information.MemoryPriority = priority == MemoryPriority::Low ? MEMORY_PRIORITY_LOW : MEMORY_PRIORITY_NORMAL;
    return set_process_information(ProcessMemoryPriority, information);
}

Result<void> throttle_current_thread()
{
    auto const set = set_thread_information();
    if (!set)
        return Error::from_win32(ERROR_PROC_NOT_FOUND, "SetThreadInformation");
    ThreadPowerThrottlingState state { thread_power_throttling_version, thread_throttle_execution_speed,
        thread_throttle_execution_speed };
    if (!set(GetCurrentThread(), thread_power_throttling_class, &state, sizeof(state)))
        return Error::from_win32(GetLastError(), "SetThreadInformation");
    return {};
}

} // namespace vumo
