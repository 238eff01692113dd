#include "platform/windows/power.h"

#include "platform/log.h"

#include <atomic>

namespace vumo {

namespace {
std::atomic<int32_t> g_power_mode { static_cast<int32_t>(PowerMode::Unknown) };
} // namespace

bool background_work_decision(std::optional<bool> low_memory, int32_t power_mode, std::optional<bool> battery_saver_on)
{
    if (low_memory.value_or(false))
        return false;
    if (power_mode != static_cast<int32_t>(PowerMode::Unknown))
        return power_mode != static_cast<int32_t>(PowerMode::BatterySaver);
    return !battery_saver_on.value_or(false);
}

void record_effective_power_mode(int32_t mode)
{
    int32_t const previous = g_power_mode.exchange(mode);
    if (previous != mode)
        VUMO_LOG_INFO("vumo_platform::windows::power", "effective power mode: {}", mode);
}

int32_t effective_power_mode() { return g_power_mode.load(); }

} // namespace vumo
