#pragma once

// The index benchmark's temporary folders: removed with patience, since the index service may
// still hold its files for a moment, and swept up after runs that ended without removing theirs.

#include <cstdint>
#include <functional>
#include <string>

namespace vumo::app {

// Removes the folder with everything in it. Up to 30 attempts 100 ms apart; a folder that is not
// there counts as removed. After the last failure a warning is logged; nothing is returned.
void remove_temp_dir_with_retry(std::string const& path);

// Whether a process of that number runs now.
bool process_is_running(uint32_t id);

// Removes from `temp` every index benchmark folder (see index_bench_folder_process) whose process
// does not run, failures ignored. A folder of this very process's number is removed too.
void sweep_index_bench_folders(std::string const& temp, std::function<bool(uint32_t)> const& is_running);

} // namespace vumo::app
