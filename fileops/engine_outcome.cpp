#include "fileops/engine_outcome.h"

namespace vumo::fileops {

void add_failures_to_outcome(EngineOutcome& outcome, std::vector<ItemFailure> failures)
{
    if (failures.empty())
        return;
    if (outcome.clean()) {
        outcome.error = PlatformError::items(std::move(failures));
        return;
    }
    if (outcome.error) {
        if (auto* items = outcome.error->items_error())
            items->failed.insert(items->failed.end(), std::make_move_iterator(failures.begin()),
                std::make_move_iterator(failures.end()));
    }
}

std::vector<ItemFailure> const* outcome_failures(EngineOutcome const& outcome)
{
    if (!outcome.error)
        return nullptr;
    auto const* items = outcome.error->items_error();
    return items ? &items->failed : nullptr;
}

} // namespace vumo::fileops
