#include "indexd/cli.h"
#include "indexd/power.h"
#include "platform/log.h"
#include "platform/windows/power_throttling.h"

namespace vumo::indexd {

namespace {

constexpr std::string_view log_target = "vumo_indexd::power";

} // namespace

void lower_process_weight()
{
    if (auto set = set_process_throttling(ProcessThrottling::ExecutionSpeedAndTimer); !set)
        VUMO_LOG_INFO(log_target, "EcoQoS not available: {}", windows_error_text(set.error().win32_code()));
    if (auto set = set_process_memory_priority(MemoryPriority::Low); !set)
        VUMO_LOG_INFO(log_target, "cannot lower memory priority: {}", windows_error_text(set.error().win32_code()));
}

} // namespace vumo::indexd
