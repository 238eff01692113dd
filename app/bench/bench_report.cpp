#include "app/bench/bench_report.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vumo::app {

std::string BenchError::to_string() const
{
    switch (kind) {
    case Kind::NoDrives:
        return "no local fixed drives to index";
    case Kind::CreateTempDir:
        return fmt::format("cannot create the temporary index folder {}: {}", path, error);
    case Kind::Write:
        break;
    }
    return fmt::format("cannot write {}: {}", path, error);
}

std::string list_bench_text(std::string_view version, ListBenchReport const& report)
{
    auto const bytes = [](std::optional<uint64_t> value) { return value ? fmt::format("{}", *value) : "-1"; };
    return fmt::format("== vumo bench list {}\n"
                       "items: {}\n"
                       "list_enumerate_ms: {:.1f}\n"
                       "list_sort_ms: {:.1f}\n"
                       "list_sort_keys_ms: {:.1f}\n"
                       "list_total_ms: {:.1f}\n"
                       "peak_working_set_bytes: {}\n"
                       "start_working_set_bytes: {}\n"
                       "order_digest: {:016x}\n",
        version, report.items, report.enumerate_ms, report.sort_ms, report.sort_keys_ms,
        report.enumerate_ms + report.sort_ms,
        bytes(report.peak_working_set_bytes), bytes(report.start_working_set_bytes), report.order_digest);
}

std::string frame_stats(std::span<double const> samples)
{
    if (samples.empty())
        return "n=0";
    std::vector<double> sorted(samples.begin(), samples.end());
    // Total order, so that a stray NaN sorts to an end instead of breaking the sort.
    std::ranges::sort(sorted, [](double a, double b) { return std::strong_order(a, b) < 0; });
    double sum = 0;
    for (double sample : sorted)
        sum += sample;
    auto const n = sorted.size();
    auto at = [&](double q) { return sorted[static_cast<size_t>(std::round(q * static_cast<double>(n - 1)))]; };
    return fmt::format("n={} avg={:.2f} p50={:.2f} p95={:.2f} p99={:.2f} max={:.2f}", n, sum / static_cast<double>(n),
        at(0.5), at(0.95), at(0.99), sorted.back());
}

} // namespace vumo::app
