#include "app/bench/pane_bench.h"

#include "app/bench/bench_modes.h"
#include "app/bench/bench_report.h"
#include "app/version.h"
#include "platform/log.h"

#include <fmt/core.h>

#include <algorithm>

namespace vumo::app {

namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;

// Frames slower than this miss a 30 Hz display.
constexpr double slow_frame_ms = 33.4;

double milliseconds(std::chrono::steady_clock::duration duration) { return Milliseconds(duration).count(); }

uint64_t row_count(BenchPane const& pane)
{
    auto const length = pane.listing_length().value_or(0);
    auto const columns = pane.grid_columns();
    if (!columns)
        return length;
    auto const per_row = std::max<uint64_t>(*columns, 1);
    return length / per_row + (length % per_row != 0 ? 1 : 0);
}

void finish_bench(BenchState& state, BenchPane& pane, BenchNow const& now)
{
    state.phase = BenchPhase::Done;
    auto const results = pane_bench_results(state, pane_bench_report(pane, now));
    VUMO_LOG_INFO("vumo_app::bench", "bench results:\n{}", results);
    if (auto written = write_bench_out(state.out_path, results + "\n"); !written)
        VUMO_LOG_ERROR("vumo_app::bench", "{}", written.error().to_string());
    pane.request_redraw();
}

} // namespace

std::string_view bench_mode_name(BenchMode mode)
{
    switch (mode) {
    case BenchMode::Startup:
        break;
    case BenchMode::Scroll:
        return "Scroll";
    case BenchMode::ScrollGrid:
        return "ScrollGrid";
    }
    return "Startup";
}

BenchNow BenchNow::current() { return { std::chrono::steady_clock::now(), std::chrono::system_clock::now() }; }

void bench_frame_step(BenchState& state, BenchPane& pane, BenchNow const& now)
{
    if (state.last_frame) {
        auto const sample = std::max(0.0, milliseconds(now.steady - *state.last_frame));
        if (state.phase == BenchPhase::Loading)
            state.loading_frames.push_back(sample);
        else if (state.phase == BenchPhase::Scrolling)
            state.scroll_frames.push_back(sample);
    }
    state.last_frame = now.steady;

    auto const rows = row_count(pane);
    if (state.phase == BenchPhase::Loading && pane.first_full_listing()) {
        if (rows > 0 && state.mode != BenchMode::Startup) {
            state.phase = BenchPhase::Scrolling;
            state.scroll_row = 0;
            pane.scroll_to_top(0);
        } else {
            finish_bench(state, pane, now);
        }
    } else if (state.phase == BenchPhase::Scrolling) {
        state.scroll_row += state.mode == BenchMode::ScrollGrid ? 2 : 40;
        if (state.scroll_row < rows)
            pane.scroll_to_top(state.scroll_row);
        else
            finish_bench(state, pane, now);
    }
    // Frames must keep coming without any input, also after the run, so that the window goes on
    // drawing as a user would see it.
    pane.request_animation_frame();
}

void bench_rows_sample(BenchState& state, std::chrono::steady_clock::duration build)
{
    if (state.phase == BenchPhase::Scrolling)
        state.rows_build_ms.push_back(milliseconds(build));
}

std::string pane_bench_report(BenchPane const& pane, BenchNow const& now)
{
    auto const unix_ms = std::max(0.0, Milliseconds(now.system.time_since_epoch()).count());
    auto const since_start = milliseconds(now.steady - pane.start_instant());
    auto elapsed = [](std::optional<std::chrono::steady_clock::duration> at) { return at ? milliseconds(*at) : -1.0; };
    auto unix_at = [&](std::optional<std::chrono::steady_clock::duration> at) {
        return at ? unix_ms - std::max(0.0, since_start - milliseconds(*at)) : -1.0;
    };
    auto const timings = pane.listing_timings().value_or(ListingTimings {});
    auto report = fmt::format("== vumo bench {}\n"
                              "path: {}\n"
                              "entries: {}\n"
                              "first_frame_ms: {:.1f}\n"
                              "first_listing_ms: {:.1f}\n"
                              "list_enumerate_ms: {:.1f}\n"
                              "list_sort_ms: {:.1f}\n"
                              "list_total_ms: {:.1f}\n"
                              "first_frame_unix_ms: {:.1f}\n"
                              "first_listing_unix_ms: {:.1f}",
        version_text(), pane.location(), pane.listing_length().value_or(0), elapsed(pane.first_frame()),
        elapsed(pane.first_full_listing()), timings.enumerate_ms, timings.sort_ms, timings.total_ms,
        unix_at(pane.first_frame()), unix_at(pane.first_full_listing()));
    if (auto loaded = pane.media_loaded())
        report += fmt::format("\nmedia_loaded: {}", *loaded);
    return report;
}

std::string pane_bench_results(BenchState const& state, std::string_view report)
{
    auto results = fmt::format(
        "{}\nmode: {}\nloading_frames: {}\n", report, bench_mode_name(state.mode), frame_stats(state.loading_frames));
    if (state.mode == BenchMode::Startup)
        return results;
    auto const slow = std::ranges::count_if(state.scroll_frames, [](double ms) { return ms > slow_frame_ms; });
    results += fmt::format("scroll_frames: {}\nscroll_frames_over_33ms: {}\nrows_build_ms: {}\n",
        frame_stats(state.scroll_frames), slow, frame_stats(state.rows_build_ms));
    return results;
}

} // namespace vumo::app
