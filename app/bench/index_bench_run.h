#pragma once

// The index benchmark's run: a first build of the computer-wide name index of every local fixed
// drive into a temporary folder, timed, with the process's memory and the index file's size.

#include "app/bench/bench_report.h"
#include "app/bench/index_bench_report.h"
#include "platform/error.h"

#include <expected>

namespace vumo::app {

// Fails with NoDrives or CreateTempDir. The temporary folder is gone when it returns.
Result<IndexBenchReport, BenchError> run_index_bench();

} // namespace vumo::app
