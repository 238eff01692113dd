#include "fileops/purge.h"

#include <algorithm>
#include <limits>

namespace vumo::fileops {

bool RetryBudget::take_pause()
{
    auto const ms_count = std::chrono::duration_cast<std::chrono::milliseconds>(delay).count();
    uint64_t const pause = ms_count < 0 ? 0 : static_cast<uint64_t>(ms_count);
    uint64_t const before = used_ms.fetch_add(pause, std::memory_order_relaxed);
    return before < budget_ms;
}

unsigned purge_thread_count_for(unsigned processors) { return std::clamp(processors, 4u, 8u); }

} // namespace vumo::fileops
