// Frames of a long file list: a 1280 x 800 headless window holding one uniform list, scrolled by
// three wheel lines before each of 300 frames. Per frame, the time to build the visible rows,
// lay them out and prepaint them (the work that runs before painting) is taken from the window's
// own frame timings; the run reports its median and 95th percentile, for 1,000 and for 100,000
// rows. Since only the rows in view are built, the two should cost the same.
//
//   tools/wine-exec build build/bench/bench_gui_list.exe

#include "gui/element/div.h"
#include "gui/element/uniform_list.h"
#include "gui/test/test_app.h"
#include "gui/text/fixed_text_system.h"
#include "gui/window/window.h"

#include <fmt/format.h>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace vumo::gui;

int const g_frames = 300;

AnyElement file_row(size_t i)
{
    return div()
        .id({ "row", i })
        .flex()
        .items_center()
        .gap(px(8))
        .h(px(24))
        .p_x(px(8))
        .text_size(px(13))
        .hover([](StyleBuilder& s) { s.bg(rgb(0xE5F3FF)); })
        .on_click([](ClickEvent const&, Window&, App&) {})
        .child(div().size(px(16)).flex_none().rounded(2).bg(rgb(0xF0C040)))
        .child(div().flex_1().min_w(px(0)).truncate().child(fmt::format("Quarterly report {} (final).xlsx", i)))
        .child(div().w(px(160)).flex_none().truncate().child("2026-12-08 14:03"))
        .child(div().w(px(80)).flex_none().truncate().child(fmt::format("{} KB", i % 977)));
}

struct Percentiles {
    double p50_ms = 0;
    double p95_ms = 0;
    double paint_p50_ms = 0;
};
std::map<size_t, Percentiles> g_results;

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    auto const index = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

void scrolled_frames(benchmark::State& state)
{
    auto const rows = static_cast<size_t>(state.range(0));
    test::TestApp app;
    FixedTextSystem text_system;
    ScrollHandle handle;
    Window window(app, text_system, WindowOptions { { 1280, 800 }, 1 }, [&](Window&, App&) -> AnyElement {
        return div().size_full().flex_col().child(uniform_list("files", rows,
            [](size_t begin, size_t end, Window&, App&) {
                std::vector<AnyElement> out;
                out.reserve(end - begin);
                for (size_t i = begin; i < end; ++i)
                    out.push_back(file_row(i));
                return out;
            })
                                                      .track_scroll(handle)
                                                      .flex_1());
    });
    window.draw();

    std::vector<double> before_paint;
    std::vector<double> paint;
    for (auto _ : state) {
        before_paint.clear();
        paint.clear();
        handle.set_offset({});
        for (int frame = 0; frame < g_frames; ++frame) {
            Point const pointer { 400, 300 };
            window.dispatch_mouse(MouseMoveEvent { pointer });
            window.dispatch_mouse(ScrollWheelEvent { pointer, {}, ScrollDelta::lines(0, -3) });
            window.draw();
            auto const& t = window.last_frame_timings();
            using Ms = std::chrono::duration<double, std::milli>;
            before_paint.push_back(Ms(t.build + t.layout + t.prepaint).count());
            paint.push_back(Ms(t.paint).count());
        }
    }
    Percentiles const result { percentile(before_paint, 0.5), percentile(before_paint, 0.95), percentile(paint, 0.5) };
    g_results[rows] = result;
    state.counters["p50_ms"] = result.p50_ms;
    state.counters["p95_ms"] = result.p95_ms;
    state.counters["paint_p50_ms"] = result.paint_p50_ms;
    state.counters["offset_px"] = -handle.offset().y;
}
BENCHMARK(scrolled_frames)->Arg(1'000)->Arg(100'000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Build, layout and prepaint per frame, over the last run of 300 frames of each size.
    for (auto const& [rows, r] : g_results)
        std::printf(
            "%zu rows: p50 %.3f ms, p95 %.3f ms (paint p50 %.3f ms)\n", rows, r.p50_ms, r.p95_ms, r.paint_p50_ms);
    if (g_results.size() == 2) {
        auto const& small = g_results.begin()->second;
        auto const& large = g_results.rbegin()->second;
        std::printf("large / small: p50 %.2f, p95 %.2f\n", large.p50_ms / small.p50_ms, large.p95_ms / small.p95_ms);
    }
    return 0;
}
