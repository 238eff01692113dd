#pragma once

// Power throttling ("efficiency mode", EcoQoS) and memory priority, for this process and for the
// calling thread: the one place that sets them. Each call says whether the system took the
// setting; callers decide how loudly a refusal is logged (Wine refuses every one of them).
//
// SetProcessInformation is imported: every Windows the program runs on has it.
// SetThreadInformation is as old, but MinGW's headers lack it, so it is looked up at run time, as
// the thread-name call is.

#include "platform/error.h"

#include <cstdint>

namespace vumo {

enum class ProcessThrottling : uint8_t {
    // Both masks clear: the system decides again.
    SystemDecides,
    // Execution speed throttled: efficiency mode.
    ExecutionSpeed,
    // Efficiency mode, and no say over the timer resolution either.
    ExecutionSpeedAndTimer,
};
Result<void> set_process_throttling(ProcessThrottling throttling);

enum class MemoryPriority : uint8_t {
    Low,
    Normal,
};
Result<void> set_process_memory_priority(MemoryPriority priority);

// Execution-speed throttling of the calling thread.
Result<void> throttle_current_thread();

} // namespace vumo
