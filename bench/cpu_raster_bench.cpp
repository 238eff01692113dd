// The CPU renderer's share of a frame: rasterising the scene of a 1280 x 800 window that shows a
// title row with caption buttons, a tab strip of three tabs (rounded, with a shadow) and a list of
// file rows, each with an icon, a name, a date and a size, one row selected with a border. The
// list scrolls by 7 pixels before each of 300 frames; the run reports the median and 95th
// percentile of the raster time per frame. Glyph masks come from a fake rasteriser (8 x 10
// pixels of varied coverage), so the time is the renderer's own: the atlas, not the font engine.
// Smaller benchmarks time the parts: a full-window fill, a blurred shadow, 40 icons.
//
//   tools/wine-exec build build/bench/bench_cpu_raster.exe

#include "bench/percentile.h"
#include "gui/render/cpu/cpu_renderer.h"
#include "gui/svg/svg_document.h"
#include "gui/text/fixed_text_system.h"

#include <fmt/format.h>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace vumo::gui;
using vumo::bench::percentile;

Size const g_viewport { 1280, 800 };

class FakeGlyphs final : public GlyphRasterizer {
public:
    vumo::Result<GlyphBitmap> rasterize(GlyphKey const& key) override
    {
        GlyphBitmap bitmap;
        if (key.glyph == ' ')
            return bitmap;
        bitmap.left = 0;
        bitmap.top = -10;
        bitmap.width = 8;
        bitmap.height = 10;
        for (uint32_t i = 0; i < 80; ++i)
            bitmap.coverage.push_back(static_cast<uint8_t>((i * 37 + key.glyph * 11) % 256));
        return bitmap;
    }
};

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
    FixedTextSystem text;
    std::shared_ptr<svg::Document const> file_icon = parse(
        R"(<svg viewBox="0 0 16 16" fill="none" stroke="#000" stroke-width="1.3" stroke-linecap="round"
           stroke-linejoin="round"><path d="M4 1.5h5l3.5 3.5v9.5h-8.5z"/><path d="M9 1.5v3.5h3.5"/></svg>)");
    std::shared_ptr<svg::Document const> close_icon = parse(
        R"(<svg viewBox="0 0 16 16" fill="none" stroke="#000" stroke-width="1" stroke-linecap="round">
           <path d="M4 4l8 8M12 4l-8 8"/></svg>)");
    std::vector<std::shared_ptr<ShapedLine const>> names;
    std::vector<std::shared_ptr<ShapedLine const>> dates;

    ListScene()
    {
        TextRun run;
        run.color = black();
        for (int i = 0; i < 64; ++i) {
            std::string name = fmt::format("Quarterly report {} (final version for review).xlsx", i);
            run.len_bytes = uint32_t(name.size());
            names.push_back(
                std::make_shared<ShapedLine const>(text.truncate(text.shape_line(name, 13, { &run, 1 }), 600)));
            std::string date = "2026-12-08 14:03";
            run.len_bytes = uint32_t(date.size());
            dates.push_back(std::make_shared<ShapedLine const>(text.shape_line(date, 13, { &run, 1 })));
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
        // Title row with caption buttons.
        scene.push(quad({ {}, { 1280, 32 } }, rgb_of(0xEEEEEE)), window);
        for (int i = 0; i < 3; ++i)
            scene.push(
                Icon { { { 1280 - 46.0f * float(3 - i) + 15, 8 }, { 16, 16 } }, close_icon, rgb_of(0x1B1B1B) }, window);
        // Tab strip: three tabs, the active one raised.
        for (int i = 0; i < 3; ++i) {
            Bounds const tab { { 8 + 200.0f * float(i), 36 }, { 192, 30 } };
            if (i == 0) {
                Shadow s;
                s.bounds = tab;
                s.radii = Corners<float>::all(8);
                s.color = rgb_of(0x000000, 0.15f);
                s.offset = { 0, 1 };
                s.blur = 4;
                scene.push(s, window);
            }
            scene.push(quad(tab, rgb_of(i == 0 ? 0xFFFFFF : 0xE8E8E8), 8), window);
            scene.push(GlyphRun { { tab.left() + 12, tab.top() + 20 }, rgb_of(0x1B1B1B), names[size_t(i)], 0 }, window);
        }
        // The list.
        ContentMask const list { { { 0, 72 }, { 1280, 728 } } };
        float const row_height = 24;
        int const first = static_cast<int>(scroll / row_height);
        float const offset = scroll - float(first) * row_height;
        for (int r = 0; r * row_height - offset < 728 + row_height; ++r) {
            int const index = first + r;
            float const y = 72 + float(r) * row_height - offset;
            if (index % 17 == 5) {
                Quad selected = quad({ { 4, y }, { 1272, row_height } }, rgb_of(0xCCE4F7), 4);
                selected.border_widths = Edges<float>::all(1);
                selected.border_color = rgb_of(0x2B6FD6);
                scene.push(selected, list);
            }
            scene.push(Icon { { { 12, y + 4 }, { 16, 16 } }, file_icon, rgb_of(0x1B1B1B) }, list);
            scene.push(GlyphRun { { 36, y + 17 }, rgb_of(0x1B1B1B), names[size_t(index % 64)], 0 }, list);
            scene.push(GlyphRun { { 900, y + 17 }, rgb_of(0x5F5F5F), dates[size_t(index % 64)], 0 }, list);
        }
        return scene;
    }
};

void scrolled_list_frames(benchmark::State& state)
{
    ListScene scene_source;
    FakeGlyphs glyphs;
    CpuRenderer renderer;
    renderer.set_glyph_rasterizer(&glyphs);
    std::vector<double> times;
    for (auto _ : state) {
        times.clear();
        for (int frame = 0; frame < 300; ++frame) {
            Scene const scene = scene_source.build(float(frame) * 7);
            auto const start = std::chrono::steady_clock::now();
            renderer.draw(scene, g_viewport, 1);
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    state.counters["p50_ms"] = percentile(times, 0.5);
    state.counters["p95_ms"] = percentile(times, 0.95);
    state.counters["glyphs_in_atlas"] = double(renderer.glyph_atlas().size());
}
BENCHMARK(scrolled_list_frames)->Iterations(3)->Unit(benchmark::kMillisecond);

void full_window_fill(benchmark::State& state)
{
    CpuRenderer renderer;
    Scene scene;
    Quad q;
    q.bounds = { {}, g_viewport };
    q.background = rgb_of(0x336699, state.range(0) ? 0.5f : 1.0f);
    scene.push(q, ContentMask { { {}, g_viewport } });
    for (auto _ : state)
        renderer.draw(scene, g_viewport, 1);
}
BENCHMARK(full_window_fill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void dialog_shadow(benchmark::State& state)
{
    CpuRenderer renderer;
    Scene scene;
    Shadow s;
    s.bounds = { { 340, 200 }, { 600, 400 } };
    s.radii = Corners<float>::all(8);
    s.color = rgb_of(0x000000, 0.3f);
    s.offset = { 0, 8 };
    s.blur = 32;
    scene.push(s, ContentMask { { {}, g_viewport } });
    for (auto _ : state)
        renderer.draw(scene, g_viewport, 1);
}
BENCHMARK(dialog_shadow)->Unit(benchmark::kMillisecond);

void forty_icons(benchmark::State& state)
{
    ListScene source;
    CpuRenderer renderer;
    Scene scene;
    for (int i = 0; i < 40; ++i)
        scene.push(Icon { { { 20.0f + 24 * float(i), 20 }, { 16, 16 } }, source.file_icon, rgb_of(0x1B1B1B) },
            ContentMask { { {}, g_viewport } });
    for (auto _ : state)
        renderer.draw(scene, g_viewport, 1);
}
BENCHMARK(forty_icons)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
