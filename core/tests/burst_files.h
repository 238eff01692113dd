#pragma once

// Makes many files in a folder as fast as the system can, for tests and benchmarks of bursts of
// changes. Under Wine a Linux process writes them (Wine's own file calls manage a few thousand a
// second, too slow for a burst); elsewhere this process does.

#include <chrono>
#include <optional>
#include <string>

namespace vumo::test {

// Makes the empty files PREFIX1 ... PREFIXcount in `folder` (a Windows path); gives how long it
// took, or none when it failed.
std::optional<std::chrono::milliseconds> make_files_fast(
    std::string const& folder, std::string const& prefix, int count);

} // namespace vumo::test
