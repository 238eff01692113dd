// The Direct2D renderer's share of a frame, on the offscreen WIC target at 1280 x 800: a title row
// with caption buttons, three tabs (the active one with a shadow) and a list of file rows (icon,
// name truncated with "…", date), one row selected with a border. The list scrolls by 7 pixels
// before each of 300 frames; the run reports the median and 95th percentile of the time to draw
// and finish a frame (EndDraw: the pixels are in the bitmap), with the text bitmap cache off and
// on. Text is shaped by DirectWrite beforehand, so the time is the renderer's own.
//
// Needs an X display under Wine (tools/wine-exec borrows or starts one):
//   tools/wine-exec build build/bench/bench_d2d_raster.exe

#include "bench/percentile.h"
#include "gui/render/d2d/d2d_renderer.h"
#include "gui/render/d2d/offscreen_target.h"
#include "gui/svg/svg_document.h"
#include "gui/text/dwrite_text_system.h"

#include <fmt/format.h>

#include <windows.h>

#include <objbase.h>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace vumo::gui;
using vumo::bench::percentile;

Size const g_viewport { 1280, 800 };

Rgba rgb_of(uint32_t rgb, float a = 1)
{
    return { float((rgb >> 16) & 0xFF) / 255, float((rgb >> 8) & 0xFF) / 255, float(rgb & 0xFF) / 255, a };
}

std::shared_ptr<svg::Document const> parse(char const* text)
{
    auto doc = svg::parse_document(text);
    return std::make_shared<svg::Document const>(doc ? std::move(*doc) : svg::Document {});
}

struct ListScene {
    std::unique_ptr<DWriteTextSystem> text;
    std::shared_ptr<svg::Document const> file_icon = parse(
        R"(<svg viewBox="0 0 16 16" fill="none" stroke="#000" stroke-width="1.3" stroke-linecap="round"
           stroke-linejoin="round"><path d="M4 1.5h5l3.5 3.5v9.5h-8.5z"/><path d="M9 1.5v3.5h3.5"/></svg>)");
    std::shared_ptr<svg::Document const> close_icon = parse(
        R"(<svg viewBox="0 0 16 16" fill="none" stroke="#000" stroke-width="1" stroke-linecap="round">
           <path d="M4 4l8 8M12 4l-8 8"/></svg>)");
    std::vector<std::shared_ptr<ShapedLine const>> names;
    std::vector<std::shared_ptr<ShapedLine const>> dates;

    explicit ListScene(std::unique_ptr<DWriteTextSystem> text_system)
        : text(std::move(text_system))
    {
        TextRun run;
        run.color = black();
        run.font.family = vumo::SharedString("DejaVu Sans");
        for (int i = 0; i < 64; ++i) {
            std::string name = fmt::format("Quarterly report {} (final version for review by the board).xlsx", i);
            run.len_bytes = uint32_t(name.size());
            names.push_back(
                std::make_shared<ShapedLine const>(text->truncate(text->shape_line(name, 13, { &run, 1 }), 420)));
            std::string date = fmt::format("2026-12-{:02} 14:03", i % 28 + 1);
            run.len_bytes = uint32_t(date.size());
            dates.push_back(std::make_shared<ShapedLine const>(text->shape_line(date, 13, { &run, 1 })));
        }
    }

    Scene build(float scroll) const
    {
        Scene scene;
        ContentMask const window { { {}, g_viewport } };
        auto quad = [](Bounds b, Rgba bg, float radius = 0) {
            Quad q;
            q.bounds = b;
            q.background = bg;
            q.radii = Corners<float>::all(radius);
            return q;
        };
        scene.push(quad({ {}, g_viewport }, rgb_of(0xFAFAFA)), window);
        scene.push(quad({ {}, { 1280, 32 } }, rgb_of(0xEEEEEE)), window);
        for (int i = 0; i < 3; ++i)
            scene.push(
                Icon { { { 1280 - 46.0f * float(3 - i) + 15, 8 }, { 16, 16 } }, close_icon, rgb_of(0x1B1B1B) }, window);
        for (int i = 0; i < 3; ++i) {
            Bounds const tab { { 8 + 200.0f * float(i), 36 }, { 192, 30 } };
            if (i == 0)
                scene.push(Shadow { tab, Corners<float>::all(8), rgb_of(0x000000, 0.15f), { 0, 1 }, 4 }, window);
            scene.push(quad(tab, rgb_of(i == 0 ? 0xFFFFFF : 0xE8E8E8), 8), window);
            for (uint32_t r = 0; r < names[size_t(i)]->runs.size(); ++r)
                scene.push(GlyphRun { { tab.left() + 12, tab.top() + 20 }, rgb_of(0x1B1B1B), names[size_t(i)], r },
                    ContentMask { tab });
        }
        ContentMask const list { { { 0, 72 }, { 1280, 728 } } };
        float const row_height = 24;
        int const first = static_cast<int>(scroll / row_height);
        float const offset = scroll - float(first) * row_height;
        for (int r = 0; float(r) * row_height - offset < 728 + row_height; ++r) {
            int const index = first + r;
            float const y = 72 + float(r) * row_height - offset;
            if (index % 17 == 5) {
                Quad selected = quad({ { 4, y }, { 1272, row_height } }, rgb_of(0xCCE4F7), 4);
                selected.border_widths = Edges<float>::all(1);
                selected.border_color = rgb_of(0x2B6FD6);
                scene.push(selected, list);
            }
            scene.push(Icon { { { 12, y + 4 }, { 16, 16 } }, file_icon, rgb_of(0x1B1B1B) }, list);
            auto const& name = names[size_t(index % 64)];
            for (uint32_t run = 0; run < name->runs.size(); ++run)
                scene.push(GlyphRun { { 36, y + 17 }, rgb_of(0x1B1B1B), name, run }, list);
            auto const& date = dates[size_t(index % 64)];
            for (uint32_t run = 0; run < date->runs.size(); ++run)
                scene.push(GlyphRun { { 900, y + 17 }, rgb_of(0x5F5F5F), date, run }, list);
        }
        return scene;
    }
};

void scrolled_list_frames(benchmark::State& state)
{
    bool const cache = state.range(0) != 0;
    HRESULT const com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        auto text = DWriteTextSystem::create();
        auto target = OffscreenTarget::create();
        if (!text || !target) {
            state.SkipWithError("no DirectWrite or Direct2D here (under Wine: no X display?)");
            for (auto _ : state) { }
        } else {
            ListScene const source(std::move(*text));
            D2dRenderer renderer(std::move(*target),
                { font_faces_of(*source.text), {}, cache ? TextBitmapCache::On : TextBitmapCache::Off });
            std::vector<double> times;
            for (auto _ : state) {
                times.clear();
                for (int frame = 0; frame < 300; ++frame) {
                    Scene const scene = source.build(float(frame) * 7);
                    auto const start = std::chrono::steady_clock::now();
                    renderer.draw(scene, g_viewport, 1);
                    times.push_back(
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
                }
            }
            state.counters["p50_ms"] = percentile(times, 0.5);
            state.counters["p95_ms"] = percentile(times, 0.95);
            state.counters["cached_lines"] = double(renderer.cached_text_lines());
        }
    }
    if (SUCCEEDED(com))
        CoUninitialize();
}
BENCHMARK(scrolled_list_frames)->ArgName("text_cache")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
