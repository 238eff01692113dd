#pragma once

// The list benchmark: list and sort one folder of 100,000 entries, as a pane would, and measure
// both steps and the process's peak working set.

#include "app/bench/bench_report.h"
#include "core/fs/io_error.h"

#include <optional>
#include <string>

namespace vumo::app {

// Lists the folder into entries (the first failure ends the listing), sorts them once by name and
// reads the peak working set; the entries are freed before it returns.
core::IoResult<ListBenchReport> measure_listing(std::string const& folder);

// The whole run: the folder given (kept, and filled up to 100,000 entries when it holds fewer) or
// a temporary one of this process (filled, measured and removed again), then measure_listing.
core::IoResult<ListBenchReport> run_list_bench(std::optional<std::string> folder);

} // namespace vumo::app
