// Reading a large settings document: a saved session of 50 windows of 20 tabs each, with
// favourites, recent folders, place names and keys of a newer version, as a long-used program
// keeps it. The load runs while the first window is being built, so it must stay far below the
// time the UI thread waits for it.
//
//     bench_settings.exe [benchmark flags]

#include "app/settings/settings_document.h"
#include "app/settings/settings_reader.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>

namespace {
std::atomic<uint64_t> g_allocations;
std::atomic<uint64_t> g_allocated_bytes;
} // namespace

// Counts what the reader asks of the heap. GCC takes the free calls for a mismatch with the
// built-in operator new, which these replace.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_allocated_bytes.fetch_add(size, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using namespace vumo::app;

Settings large_settings()
{
    Settings settings = default_settings();
    for (int i = 0; i < 50; ++i) {
        settings.recent.push_back("C:\\Users\\Someone\\Projects\\project-" + std::to_string(i) + "\\src");
        settings.pinned.push_back("D:\\Pinned folder " + std::to_string(i));
        settings.place_names["d:\\pinned folder " + std::to_string(i)] = "Pinned " + std::to_string(i);
    }
    for (int w = 0; w < 50; ++w) {
        SessionWindow window;
        for (int t = 0; t < 20; ++t) {
            SessionTab tab;
            auto base = "C:\\Users\\Someone\\Documents\\Window " + std::to_string(w) + "\\Tab " + std::to_string(t);
            tab.panes = { base, base + "\\Second pane" };
            tab.active_pane = t % 2;
            tab.ratio = 0.37f;
            tab.pinned = t < 2;
            if (t % 5 == 0)
                tab.name = "Named tab " + std::to_string(t);
            tab.expanded = { { base + "\\a", base + "\\b" }, {} };
            tab.rest.insert("from_newer_version", vumo::core::json::Object {});
            window.session.tabs.push_back(std::move(tab));
        }
        window.session.active = 3;
        window.place = WindowPlace { float(w * 10), float(w * 5), 1280, 800, w % 3 == 0, {} };
        settings.session_windows.push_back(std::move(window));
    }
    settings.session = settings.session_windows.front().session;
    settings.window = settings.session_windows.front().place;
    settings.rest.insert("from_newer_version", vumo::core::json::Array { 1, 2, 3 });
    return settings;
}

void read_large_document(benchmark::State& state)
{
    auto const text = settings_document_text(large_settings()).value();
    for (auto _ : state) {
        std::optional settings = parse_settings(text);
        if (!*settings)
            state.SkipWithError(settings->error().to_string().c_str());
        benchmark::DoNotOptimize(settings);
        // The store keeps the record it loads: freeing it is no part of a load.
        state.PauseTiming();
        settings.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["document_bytes"] = double(text.size());
    // Under Wine the heap sets the pace: each allocation costs about a third of a microsecond,
    // and each fresh page the heap hands out a page fault of some fifteen more (measured in a
    // virtual machine), so the bytes asked for count as well as the calls.
    auto const allocations_before = g_allocations.load();
    auto const bytes_before = g_allocated_bytes.load();
    auto once = parse_settings(text);
    state.counters["allocations"] = double(g_allocations.load() - allocations_before);
    state.counters["allocated_bytes"] = double(g_allocated_bytes.load() - bytes_before);
    benchmark::DoNotOptimize(once);
}
BENCHMARK(read_large_document)->Unit(benchmark::kMillisecond);

void write_large_document(benchmark::State& state)
{
    auto const settings = large_settings();
    for (auto _ : state) {
        auto text = settings_document_text(settings);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(write_large_document)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
