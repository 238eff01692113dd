#pragma once

// The pane benchmarks: a benchmark start gives the first pane of its window a BenchState, and the
// pane calls bench_frame_step at the start of each frame and bench_rows_sample after each build of
// its visible rows. The run samples frame intervals while the pane loads its folder and, in the
// scroll modes, while its list is scrolled to the end; then it logs its results and writes them
// to the --bench-out file. Everything runs on the UI thread, inside the pane's frame work.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::app {

enum class BenchMode : uint8_t { Startup, Scroll, ScrollGrid };
// "Startup", "Scroll", "ScrollGrid".
std::string_view bench_mode_name(BenchMode mode);

enum class BenchPhase : uint8_t { Loading, Scrolling, Done };

struct BenchState {
    std::vector<double> loading_frames; // milliseconds between frames while loading
    std::vector<double> scroll_frames; // milliseconds between frames while scrolling
    std::vector<double> rows_build_ms; // builds of the visible rows while scrolling
    std::optional<std::wstring> out_path;
    std::optional<std::chrono::steady_clock::time_point> last_frame;
    uint64_t scroll_row = 0;
    BenchMode mode = BenchMode::Startup;
    BenchPhase phase = BenchPhase::Loading;
};

// The timings that came with a full listing.
struct ListingTimings {
    double enumerate_ms = 0;
    double sort_ms = 0;
    double total_ms = 0;
};

// What the benchmark reads of the pane it measures and asks of it.
class BenchPane {
public:
    virtual ~BenchPane() = default;
    virtual std::string location() const = 0;
    // None before the pane has a listing.
    virtual std::optional<uint64_t> listing_length() const = 0;
    // The entries per grid row while the pane shows the grid view; none in the list view.
    virtual std::optional<uint64_t> grid_columns() const = 0;
    virtual std::chrono::steady_clock::time_point start_instant() const = 0;
    // Since the start instant: the first frame, and the first frame with a full listing.
    virtual std::optional<std::chrono::steady_clock::duration> first_frame() const = 0;
    virtual std::optional<std::chrono::steady_clock::duration> first_full_listing() const = 0;
    // The timings of the last full listing, if it brought any.
    virtual std::optional<ListingTimings> listing_timings() const = 0;
    // The entries of the media store that hold a loaded image; none without a media store.
    virtual std::optional<uint64_t> media_loaded() const = 0;
    // Brings the row to the top at the list's next layout.
    virtual void scroll_to_top(uint64_t row) = 0;
    virtual void request_redraw() = 0;
    virtual void request_animation_frame() = 0;
};

// The clocks as read at one moment: monotonic for intervals, the system's for Unix times.
struct BenchNow {
    std::chrono::steady_clock::time_point steady;
    std::chrono::system_clock::time_point system;

    static BenchNow current();
};

// One step per frame of the pane. Finishing (once) logs the results at info level and writes them
// to the output file, whose failure is logged; the application goes on running.
void bench_frame_step(BenchState& state, BenchPane& pane, BenchNow const& now);
void bench_rows_sample(BenchState& state, std::chrono::steady_clock::duration build);

// The report of the pane (no line break after its last line) and the whole results text.
std::string pane_bench_report(BenchPane const& pane, BenchNow const& now);
std::string pane_bench_results(BenchState const& state, std::string_view report);

} // namespace vumo::app
