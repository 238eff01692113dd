#pragma once

// The texts of the benchmark modes: their errors, the list benchmark's report and the one-line
// statistics of frame intervals. Pure text, so that the exact reports can be checked anywhere.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vumo::app {

// The error of a command-line benchmark.
struct BenchError {
    enum class Kind : uint8_t {
        NoDrives,
        CreateTempDir, // `path` and the operating-system error's text
        Write, // `path` and the operating-system error's text
    };
    Kind kind = Kind::NoDrives;
    std::string path;
    std::string error;

    std::string to_string() const;

    friend bool operator==(BenchError const&, BenchError const&) = default;
};

// What one run of the list benchmark measured.
struct ListBenchReport {
    uint64_t items = 0;
    double enumerate_ms = 0;
    double sort_ms = 0;
    // The part of sort_ms that made the collation keys, before the entries were ordered.
    double sort_keys_ms = 0;
    // None when the process's memory counters could not be read: the peak, and the working set
    // before the listing began.
    std::optional<uint64_t> peak_working_set_bytes;
    std::optional<uint64_t> start_working_set_bytes;
    // A digest of the names in sorted order, which a program sorting the same way must match.
    uint64_t order_digest = 0;
};

// "== vumo bench list <version>" and one "name: value" line per figure, every line ending with a
// line break.
std::string list_bench_text(std::string_view version, ListBenchReport const& report);

// "n=0", or "n=.. avg=.. p50=.. p95=.. p99=.. max=.." in milliseconds with two decimals. A
// quantile is the sorted sample at q * (n - 1) rounded to the nearest index, halves up.
std::string frame_stats(std::span<double const> samples);

} // namespace vumo::app
