#pragma once

// One timed step of a benchmark that runs under Wine: the step's seconds and the process's peak
// working set so far, printed on one line as "what, seconds, peak MiB".

#include <fmt/format.h>

#include <windows.h>

#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <string_view>

namespace vumo::bench {

inline double peak_mib()
{
    PROCESS_MEMORY_COUNTERS counters {};
    counters.cb = sizeof counters;
    K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

template<class F> double timed_step(std::string_view what, F&& work)
{
    auto const start = std::chrono::steady_clock::now();
    work();
    double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fmt::print("{:<34} {:8.3f} s  peak {:7.1f} MiB\n", what, seconds, peak_mib());
    std::fflush(stdout);
    return seconds;
}

} // namespace vumo::bench
