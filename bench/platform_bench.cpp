// Costs of the basics that hot paths lean on: sharing a name, converting a path for a Windows
// call, and handing an item from one thread to another.

#include "platform/channel.h"
#include "platform/shared_string.h"
#include "platform/utf.h"

#include <benchmark/benchmark.h>
#include <string>
#include <thread>

namespace {

void shared_string_copy(benchmark::State& state)
{
    vumo::SharedString const name("Quarterly report (final) 2026-12.xlsx");
    for (auto _ : state) {
        vumo::SharedString copy = name;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(shared_string_copy);

void std_string_copy(benchmark::State& state)
{
    std::string const name("Quarterly report (final) 2026-12.xlsx");
    for (auto _ : state) {
        std::string copy = name;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(std_string_copy);

void to_wide_nul_path(benchmark::State& state)
{
    std::string const path = "C:\\Users\\Ana\\Documents\\Projekte\\Übersicht 2026\\Zusammenfassung März.docx";
    for (auto _ : state)
        benchmark::DoNotOptimize(vumo::to_wide_nul(path));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * path.size()));
}
BENCHMARK(to_wide_nul_path);

void channel_hand_off(benchmark::State& state)
{
    auto [tx, rx] = vumo::channel<int>();
    std::jthread consumer([rx = std::move(rx)]() mutable {
        while (rx.recv()) { }
    });
    for (auto _ : state)
        tx.send(1);
    tx.close();
}
BENCHMARK(channel_hand_off);

} // namespace

BENCHMARK_MAIN();
