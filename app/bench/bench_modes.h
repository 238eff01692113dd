#pragma once

// The command-line benchmarks, which take the place of the whole interactive start: each prints
// its report on the standard output, writes it to the --bench-out file when one is named, and
// gives the process's exit code (0, or 1 after an error on the standard error).

#include "app/bench/bench_report.h"
#include "app/start/start_options.h"
#include "platform/error.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vumo::app {

// Runs the command-line benchmark that the options ask for (BenchChoice::Index or List, the
// folder being the start's path) and gives the exit code. The pane benchmarks are no business of
// this call: they travel with the interactive start.
int run_bench_mode(StartOptions const& options);

// The list benchmark over the folder named (see run_list_bench).
int run_list_bench_mode(std::optional<std::wstring> const& folder, std::optional<std::wstring> const& out);

// The index benchmark: a first build of the name index of the local fixed drives, timed.
int run_index_bench_mode(std::optional<std::wstring> const& out);

// Creates the file (or empties it) and writes the whole text; nothing at all without a path.
Result<void, BenchError> write_bench_out(std::optional<std::wstring> const& path, std::string_view text);

} // namespace vumo::app
