#pragma once

// The operation runner: carries out one request through the engine (engine.h) when the fast
// paths do not take it, or take only part of it. It does directly what the shell cannot reach
// (renames and new items on long paths), works out afterwards which items failed and why, asks
// who holds items in use, and returns the outcome with the record of what was done.
//
// Everything runs on the calling thread (an operation's thread, or a fast path's).

#include "fileops/engine_outcome.h"
#include "fileops/file_op.h"
#include "fileops/op_progress.h"

struct HWND__;

namespace vumo::fileops {

// Performs a whole request. A copy or move runs its steps; one that has none yet (an unplanned
// request) is planned first with prepare_engine_plan.
EngineOutcome perform_with_copy_engine(
    FileOp const& request, HWND__* owner, SharedProgress const& progress, bool elevated = false);

// Runs the items a fast path refused: those to replace apart from the others (the others first),
// each group with the engine working quietly; the two outcomes and records merge.
EngineOutcome copy_refused_items_with_engine(
    FileOp const& plan, HWND__* owner, SharedProgress const& progress, bool elevated = false);

// Repeats a request with administrator rights on a "file op" thread, and waits for it. Where the
// system cannot raise the rights, or the user declines, the progress record says so and the result
// is success with the abort mark. A recycle leaves out the items too big for their bin (which
// Windows would delete for good) and reports them as failures.
EngineOutcome run_file_op_elevated(FileOp const& plan, HWND__* owner, SharedProgress const& progress);

// The name that stops a recycle, found within the first 20,000 entries of an item's tree: a name
// ending in a space or a period, or a reserved device name. None when the walk finds none.
bool tree_holds_name_the_bin_refuses(std::string_view path);

} // namespace vumo::fileops
