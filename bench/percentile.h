#pragma once

// The p-th percentile (p from 0 to 1) of a run's samples, by nearest rank: the sample at
// p * (n - 1) rounded, so that 0.5 of an odd count is its middle and 1 its largest. Every
// benchmark that reports a median or a 95th percentile takes it from here, so that the figures
// of two benchmarks mean the same thing.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace vumo::bench {

inline double percentile(std::vector<double> samples, double p)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    auto const index = static_cast<size_t>(p * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[std::min(index, samples.size() - 1)];
}

inline double median(std::vector<double> samples) { return percentile(std::move(samples), 0.5); }

} // namespace vumo::bench
