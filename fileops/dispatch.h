#pragma once

// The engine's one entry: a request goes to the fast path of its kind, and from there, for what
// the fast path does not take, to the runner.

#include "fileops/engine_outcome.h"
#include "fileops/file_op.h"
#include "fileops/op_progress.h"

struct HWND__;

namespace vumo::fileops {

// A move goes to the fast move; a copy to the fast copy (to the runner when the setting is off and
// no item lies on a WSL share); a recycle to the fast recycle; every other kind to the runner.
EngineOutcome dispatch_fast_path(FileOp const& request, HWND__* owner, SharedProgress const& progress);

} // namespace vumo::fileops
