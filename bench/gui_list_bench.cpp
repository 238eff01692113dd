// Frames of a long file list: a 1280 x 800 headless window holding one uniform list, scrolled by
// three wheel lines before each of 300 frames. Per frame, the time to build the visible rows,
// lay them out and prepaint them (the work that runs before painting) is taken from the window's
// own frame timings; the run reports its median and 95th percentile, for 1,000 and for 100,000
// rows (each the median over five rounds). Since only the rows in view are built, the two should
// cost the same. Text is measured with the fixed test metrics, so shaping costs nothing here.
//
//   tools/wine-exec build build/bench/bench_gui_list.exe

#include "bench/percentile.h"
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
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vumo::gui;
using vumo::bench::median;
using vumo::bench::percentile;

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

struct Sizes {
    size_t rows;
    ScrollHandle handle;
    std::unique_ptr<Window> window;
    std::vector<double> before_paint; // this round's frames, in milliseconds
    std::vector<double> paint;
    std::vector<double> p50s; // one per round
    std::vector<double> p95s;
    std::vector<double> paint_p50s;
};

std::vector<Sizes> g_sizes;

// Both lists are scrolled in turns, frame by frame, so that whatever else the machine is doing
// weighs on both alike; each iteration is one round of 300 frames for each, and the figures are
// the medians over the rounds.
void scrolled_frames(benchmark::State& state)
{
    test::TestApp app;
    FixedTextSystem text_system;
    g_sizes.clear();
    g_sizes.resize(2);
    g_sizes[0].rows = 1'000;
    g_sizes[1].rows = 100'000;
    for (auto& size : g_sizes) {
        size.window = std::make_unique<Window>(
            app, text_system, WindowOptions { { 1280, 800 }, 1 }, [&size](Window&, App&) -> AnyElement {
                return div().size_full().flex_col().child(uniform_list("files", size.rows,
                    [](size_t begin, size_t end, Window&, App&) {
                        std::vector<AnyElement> out;
                        out.reserve(end - begin);
                        for (size_t i = begin; i < end; ++i)
                            out.push_back(file_row(i));
                        return out;
                    })
                                                              .track_scroll(size.handle)
                                                              .flex_1());
            });
        size.window->draw();
    }

    using Ms = std::chrono::duration<double, std::milli>;
    Point const pointer { 400, 300 };
    for (auto _ : state) {
        for (auto& size : g_sizes) {
            size.before_paint.clear();
            size.paint.clear();
            size.handle.set_offset({});
        }
        for (int frame = 0; frame < g_frames; ++frame) {
            for (auto& size : g_sizes) {
                size.window->dispatch_mouse(MouseMoveEvent { pointer });
                size.window->dispatch_mouse(ScrollWheelEvent { pointer, {}, ScrollDelta::lines(0, -3) });
                size.window->draw();
                auto const& t = size.window->last_frame_timings();
                size.before_paint.push_back(Ms(t.build + t.layout + t.prepaint).count());
                size.paint.push_back(Ms(t.paint).count());
            }
        }
        for (auto& size : g_sizes) {
            size.p50s.push_back(percentile(size.before_paint, 0.5));
            size.p95s.push_back(percentile(size.before_paint, 0.95));
            size.paint_p50s.push_back(percentile(size.paint, 0.5));
        }
    }
    for (auto const& size : g_sizes) {
        std::string const prefix = std::to_string(size.rows);
        state.counters[prefix + "_p50_ms"] = median(size.p50s);
        state.counters[prefix + "_p95_ms"] = median(size.p95s);
    }
    state.counters["offset_px"] = -g_sizes[0].handle.offset().y;
    for (auto& size : g_sizes)
        size.window.reset();
}
BENCHMARK(scrolled_frames)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Build, layout and prepaint per frame: medians over the rounds of each round's p50 and p95.
    for (auto const& size : g_sizes)
        std::printf("%zu rows: p50 %.3f ms, p95 %.3f ms (paint p50 %.3f ms)\n", size.rows, median(size.p50s),
            median(size.p95s), median(size.paint_p50s));
    if (g_sizes.size() == 2 && !g_sizes[0].p50s.empty())
        std::printf("100,000 / 1,000 rows: p50 %.2f, p95 %.2f\n", median(g_sizes[1].p50s) / median(g_sizes[0].p50s),
            median(g_sizes[1].p95s) / median(g_sizes[0].p95s));
    return 0;
}
