#pragma once

// The second half of planning a copy or a move: every name conflict the walk found gets an
// answer, from the answers the user gave when the same operation ran before or by asking the user
// through the pane, and the answered plan becomes the engine's request.
//
// Runs on the operation's thread and blocks it while the user decides; the wait looks at the
// operation's stop request every 50 milliseconds.

#include "core/fs/file_system.h"
#include "fileops/conflict_plan.h"
#include "fileops/file_op.h"
#include "fileops/op_progress.h"
#include "platform/channel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace vumo::fileops {

// One byte per conflict, in the plan's order. Any other value keeps both; Replace keeps both
// where the conflict cannot be replaced.
enum class ConflictChoice : uint8_t {
    KeepBoth = 0,
    Replace = 1,
    Skip = 2,
};

using ConflictAnswers = std::vector<uint8_t>;

// An answer the user gave, kept with the operation so that running it again asks nothing.
struct RememberedAnswer {
    NameConflict conflict;
    uint8_t answer = 0;

    friend bool operator==(RememberedAnswer const&, RememberedAnswer const&) = default;
};

// What the pane receives to show the conflict dialog. One reply answers it: a list, or none to
// cancel the operation; a reply sender dropped without a reply cancels too.
struct ConflictQuestion {
    std::shared_ptr<ConflictPlan const> plan;
    SharedProgress progress;
    Sender<std::optional<ConflictAnswers>> reply;
};

// Hands a question to the pane; false when the pane is gone.
using AskConflicts = std::function<bool(ConflictQuestion)>;

struct NothingToDo {
    friend bool operator==(NothingToDo, NothingToDo) = default;
};
struct PlanCancelled {
    friend bool operator==(PlanCancelled, PlanCancelled) = default;
};
using PlannedOp = std::variant<FileOp, NothingToDo, PlanCancelled>;

// The answer remembered for a conflict: the first whose conflict has the same replaceability,
// source (letter case counts, separators do not), name and facts on both sides.
std::optional<uint8_t> remembered_answer_for(
    NameConflict const& conflict, std::vector<RememberedAnswer> const& remembered);

// The answers for every conflict of the plan: all remembered, else the user's. None when the
// operation was cancelled (by its stop request, the dialog, or the pane going away).
std::optional<ConflictAnswers> answer_conflicts(std::shared_ptr<ConflictPlan const> const& plan,
    std::vector<RememberedAnswer> const& remembered, SharedProgress const& progress, AskConflicts const& ask);

// The engine's request from an answered plan; none when no step is left. A kind other than copy
// and move gives its request without steps.
std::optional<FileOp> apply_conflict_answers(ConflictPlan const& plan, ConflictAnswers const& answers);

// Walk, answers and request in one.
PlannedOp plan_conflicts(FileOpKind const& kind, core::FileSystem const& files, SharedProgress const& progress,
    AskConflicts const& ask, std::vector<RememberedAnswer> const& remembered);

} // namespace vumo::fileops
