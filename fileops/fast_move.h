#pragma once

// The fast move: every move request comes here first. Items that stay on one local volume and
// cannot meet a taken name are renamed in place, one MoveFileExW each; everything else goes, as
// one request, to the engine's runner, which moves it and asks where it has to. The fast move
// never overwrites, asks, copies data or reports a failure of its own.
//
// Runs on the operation's thread.

#include "fileops/engine_outcome.h"
#include "fileops/file_op.h"
#include "fileops/op_progress.h"

struct HWND__;

namespace vumo::fileops {

EngineOutcome fast_move_items(FileOp const& request, HWND__* owner, SharedProgress const& progress);

} // namespace vumo::fileops
