#pragma once

// The two routes of run_copy_engine; engine.h chooses between them.

#include "fileops/engine.h"

namespace vumo::fileops::internal {

EngineRun run_with_file_operation(
    FileOp const& request, HWND__* owner, EngineSink* sink, std::vector<ItemFailure>& failures, bool elevated);

EngineRun run_plain(FileOp const& request, EngineSink* sink, std::vector<ItemFailure>& failures);

} // namespace vumo::fileops::internal
