#pragma once

// Whether optional background work (index upkeep, thumbnails, counting) may run now: not while
// memory is low, not while the battery saver is on. Windows 11 reports an effective power mode
// through a callback; older systems only have the battery saver flag.

#include <cstdint>
#include <optional>

namespace vumo {

// The effective power modes Windows reports.
enum class PowerMode : int32_t {
    Unknown = -1,
    BatterySaver = 0,
    BetterBattery = 1,
    Balanced = 2,
    HighPerformance = 3,
    MaxPerformance = 4,
    GameMode = 5,
    MixedReality = 6,
};

// Thread-safe. Its first call creates the low-memory notification and registers for power-mode
// notices; both live as long as the process.
bool background_work_allowed();

// The rule behind it: low memory always forbids; a known power mode forbids only battery saver;
// without one the battery saver flag decides, and an unknown flag allows.
bool background_work_decision(std::optional<bool> low_memory, int32_t power_mode, std::optional<bool> battery_saver_on);

// The power-mode notice: stores the reported mode and logs a change. Called by Windows on its
// own thread.
void record_effective_power_mode(int32_t mode);
// The last reported mode, -1 before any.
int32_t effective_power_mode();

} // namespace vumo
