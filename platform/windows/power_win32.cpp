#include "platform/handle.h"
#include "platform/log.h"
#include "platform/once.h"
#include "platform/system_dll.h"
#include "platform/windows/power.h"

#include <windows.h>

namespace vumo {

namespace {

constexpr char const* log_target = "vumo_platform::windows::power";

// Missing from MinGW's headers; exported by powrprof.dll from Windows 10 1809 on.
using EffectivePowerModeCallback = void(CALLBACK*)(int32_t mode, void* context);
using PowerRegisterForEffectivePowerModeNotificationsFn
    = HRESULT(WINAPI*)(ULONG version, EffectivePowerModeCallback callback, void* context, void** registration);
constexpr ULONG effective_power_mode_v1 = 1;
constexpr ULONG effective_power_mode_v2 = 2;

void CALLBACK on_effective_power_mode(int32_t mode, void*) { record_effective_power_mode(mode); }

// Kept for the life of the process, never unregistered.
struct PowerRegistration {
    bool registered = false;
    void* handle = nullptr;
};

PowerRegistration register_for_power_mode()
{
    if (!system_dll_available("powrprof.dll"))
        return {};
    auto const register_fn = reinterpret_cast<PowerRegisterForEffectivePowerModeNotificationsFn>(
        system_dll_function("powrprof.dll", "PowerRegisterForEffectivePowerModeNotifications"));
    if (!register_fn) {
        VUMO_LOG_INFO(log_target, "no effective power mode on this Windows; using the battery saver flag");
        return {};
    }
    PowerRegistration registration;
    if (SUCCEEDED(register_fn(effective_power_mode_v2, on_effective_power_mode, nullptr, &registration.handle))
        || SUCCEEDED(register_fn(effective_power_mode_v1, on_effective_power_mode, nullptr, &registration.handle))) {
        registration.registered = true;
        return registration;
    }
    VUMO_LOG_INFO(log_target, "cannot follow the effective power mode; using the battery saver flag");
    return {};
}

// None when Windows gave no usable handle.
HANDLE low_memory_notification()
{
    static OnceCell<HANDLE> s_notification;
    return s_notification.get_or_init([] {
        HANDLE const h = CreateMemoryResourceNotification(LowMemoryResourceNotification);
        return h == INVALID_HANDLE_VALUE ? nullptr : h;
    });
}

} // namespace

bool background_work_allowed()
{
    std::optional<bool> low_memory;
    if (HANDLE const notification = low_memory_notification()) {
        BOOL state = FALSE;
        if (QueryMemoryResourceNotification(notification, &state))
            low_memory = state != FALSE;
    }
    if (low_memory.value_or(false))
        return false;

    static OnceCell<PowerRegistration> s_registration;
    (void)s_registration.get_or_init(register_for_power_mode);

    std::optional<bool> battery_saver;
    if (int32_t const mode = effective_power_mode(); mode == static_cast<int32_t>(PowerMode::Unknown)) {
        SYSTEM_POWER_STATUS status {};
        if (GetSystemPowerStatus(&status))
            // MinGW names the battery saver flag Reserved1.
            battery_saver = status.Reserved1 == 1;
    }
    return background_work_decision(low_memory, effective_power_mode(), battery_saver);
}

} // namespace vumo
