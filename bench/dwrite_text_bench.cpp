// What text costs when a list scrolls new rows into view under DirectWrite: shaping a file name
// that is not cached yet, cutting it to a column with "…", rasterising a glyph mask that the
// atlas does not hold yet, and wrapping a paragraph.
//
//   tools/wine-exec build build/bench/bench_dwrite_text.exe

#include "gui/text/dwrite_glyph_rasterizer.h"
#include "gui/text/dwrite_text_system.h"

#include <fmt/format.h>

#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vumo::gui;

std::unique_ptr<DWriteTextSystem> text_system()
{
    auto created = DWriteTextSystem::create();
    return created ? std::move(*created) : nullptr;
}

// File names of the kinds a folder holds: long Latin names, CJK, digits.
std::vector<std::string> file_names(size_t count)
{
    char const* const patterns[] = {
        "IMG_2024031{}_104512 (copy {}).jpg",
        "Quarterly report {} - final version {}.docx",
        "\u6587\u4EF6\u5939 {} \u4F1A\u8BAE\u8BB0\u5F55 {}.txt",
        "setup-x86_64-{}.{}.msi",
        "notes{}_{}.md",
    };
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i)
        names.push_back(fmt::format(fmt::runtime(patterns[i % 5]), i, i * 7));
    return names;
}

TextRun run_of(std::string const& text)
{
    TextRun run;
    run.len_bytes = static_cast<uint32_t>(text.size());
    return run;
}

void BM_ShapeNewFileName(benchmark::State& state)
{
    auto text = text_system();
    if (!text) {
        state.SkipWithError("DirectWrite did not start");
        return;
    }
    auto const names = file_names(4096);
    size_t i = 0;
    for (auto _ : state) {
        auto const& name = names[i++ % names.size()];
        TextRun const run = run_of(name);
        benchmark::DoNotOptimize(text->shape_line(name, 14, { &run, 1 }));
    }
}
BENCHMARK(BM_ShapeNewFileName);

void BM_TruncateFileNameTo120px(benchmark::State& state)
{
    auto text = text_system();
    if (!text) {
        state.SkipWithError("DirectWrite did not start");
        return;
    }
    auto const names = file_names(256);
    std::vector<ShapedLine> lines;
    for (auto const& name : names) {
        TextRun const run = run_of(name);
        lines.push_back(text->shape_line(name, 14, { &run, 1 }));
    }
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(text->truncate(lines[i++ % lines.size()], 120));
}
BENCHMARK(BM_TruncateFileNameTo120px);

void BM_RasterizeNewGlyph(benchmark::State& state)
{
    auto text = text_system();
    if (!text) {
        state.SkipWithError("DirectWrite did not start");
        return;
    }
    DWriteGlyphRasterizer rasterizer(*text);
    std::string const letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    TextRun const run = run_of(letters);
    ShapedLine const line = text->shape_line(letters, 14, { &run, 1 });
    // Every key a new glyph or size, so that nothing is reused.
    std::vector<GlyphKey> keys;
    for (int size = 0; size < 200; ++size)
        for (auto const& r : line.runs)
            for (auto const& g : r.glyphs)
                keys.push_back({ r.font, g.glyph, 10 + float(size) * 0.125f, 0 });
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(rasterizer.rasterize(keys[i++ % keys.size()]));
}
BENCHMARK(BM_RasterizeNewGlyph);

void BM_WrapParagraphTo300px(benchmark::State& state)
{
    auto text = text_system();
    if (!text) {
        state.SkipWithError("DirectWrite did not start");
        return;
    }
    std::string paragraph;
    for (auto const& name : file_names(12))
        paragraph += name + " ";
    TextRun const run = run_of(paragraph);
    for (auto _ : state)
        benchmark::DoNotOptimize(text->layout(paragraph, 14, { &run, 1 }, 300.0f, 18));
}
BENCHMARK(BM_WrapParagraphTo300px);

} // namespace

BENCHMARK_MAIN();
