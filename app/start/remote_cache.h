#pragma once

// The folder where remote locations keep their downloaded copies, and its pruning at start.

#include <chrono>
#include <filesystem>

namespace vumo::app {

// The system's temporary folder joined with "Vumo" and "remote".
std::filesystem::path remote_cache_folder();

// Removes what the folder holds (files and whole folders) that was last written before
// `now - max_age`. A missing folder, and an entry that cannot be removed, are left alone.
// Returns how many entries went.
size_t prune_remote_cache(std::filesystem::path const& folder, std::filesystem::file_time_type now,
    std::chrono::hours max_age = std::chrono::hours(24));

} // namespace vumo::app
