#pragma once

// The report of the index benchmark, which times building the computer-wide name index from
// scratch into a temporary folder and tells how each drive was read, and the names of the
// temporary folders that earlier runs may have left behind.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::app {

// How one root was read while the index was built.
struct IndexMethod {
    enum class Kind : uint8_t {
        ServiceMft, // the search service listed the volume's master file table
        WalkNoService, // no search service installed: the folders were walked
        WalkNoAnswer, // not NTFS, or the service did not answer
        WalkMftFailed, // the service's listing failed with `failure`
    };
    Kind kind = Kind::WalkNoService;
    std::string failure;

    std::string text() const;
};

struct VolumeResult {
    std::string root;
    uint8_t flags = 0; // carried over from the root list, not reported
    IndexMethod method;
};

struct IndexBenchReport {
    std::optional<uint64_t> index_file_bytes; // none when the folder could not be read at the end
    std::vector<VolumeResult> volumes;
    std::chrono::nanoseconds elapsed {};
    uint64_t items = 0;
    // Zero when the process's memory counters could not be read.
    uint64_t peak_working_set = 0;
    uint64_t working_set = 0;
    uint64_t peak_private = 0;
    uint64_t private_bytes = 0;
};

// The lines below the header, each ending with a line break.
std::string index_bench_text(IndexBenchReport const& report);

// 1234567 gives "1,234,567".
std::string group_thousands(uint64_t value);
// The nearest whole mebibyte, halves going up.
uint64_t nearest_mebibytes(uint64_t bytes);

inline constexpr std::string_view index_bench_folder_prefix = "vumo-bench-index-";
// The process number in the name of an index benchmark's temporary folder: the prefix and a
// decimal number that fits 32 bits, a leading "+" allowed; none for any other name.
std::optional<uint32_t> index_bench_folder_process(std::string_view name);

} // namespace vumo::app
