#pragma once

// The start record that the start before the UI framework hands to the application start-up, and
// the process-wide values the start sets once for readers anywhere.

#include "app/start/resident_pipe.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vumo::app {

// A benchmark run of the user interface: its mode, its report file and the frame timings it
// gathers (empty when the run is handed over).
struct BenchRun {
    uint8_t mode = 0; // 0 start-up, 1 scroll, 2 scroll grid
    std::optional<std::wstring> bench_out;
    std::vector<std::chrono::nanoseconds> frame_times;
};

struct AppStart {
    std::optional<BenchRun> bench_run;
    std::optional<std::wstring> path;
    std::optional<std::string> search;
    std::optional<ResidentPipe> resident_pipe;
    std::chrono::steady_clock::time_point started_at;
    bool resident = false; // exactly when resident_pipe is present
    bool start_hidden = false; // --background or a start by COM: no first window
    uint8_t target_kind = 2;
};

// The instant the interactive start began, unless it was a --background start.
std::optional<std::chrono::steady_clock::time_point> start_instant();
void set_start_instant(std::chrono::steady_clock::time_point instant);

// Read by the quiet updater on other threads.
extern std::atomic<uint8_t> g_resident_process;
extern std::atomic<uint8_t> g_hidden_resident_start;
// 1 when, in a process without the resident pipe, the last window has closed.
extern std::atomic<uint8_t> g_quit_reason;

} // namespace vumo::app
