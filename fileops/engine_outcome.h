#pragma once

// What a run of the engine gives back: success, with a mark when the engine or the user stopped
// some of the work, or the error that ended it; and the record of what was done.

#include "fileops/undo_record.h"
#include "platform/platform_error.h"

#include <optional>
#include <vector>

namespace vumo::fileops {

struct EngineOutcome {
    std::optional<PlatformError> error; // none: success
    bool aborted = false; // with success: some of the work was stopped
    UndoRecord record = UndoRecord::nothing();

    bool succeeded() const { return !error; }
    // Success that nothing stopped.
    bool clean() const { return !error && !aborted; }

    static EngineOutcome success(UndoRecord record = UndoRecord::nothing())
    {
        return { std::nullopt, false, std::move(record) };
    }
    static EngineOutcome stopped(UndoRecord record) { return { std::nullopt, true, std::move(record) }; }
    static EngineOutcome failed(PlatformError error, UndoRecord record = UndoRecord::nothing())
    {
        return { std::move(error), false, std::move(record) };
    }
};

// Adds failures to a result: none leaves it; a clean success becomes the Items error; an Items
// error gets them after its own; any other result (an error, or success with the abort mark)
// keeps its form and the failures are dropped.
void add_failures_to_outcome(EngineOutcome& outcome, std::vector<ItemFailure> failures);

// The failures an outcome carries in its Items form, or null.
std::vector<ItemFailure> const* outcome_failures(EngineOutcome const& outcome);

} // namespace vumo::fileops
