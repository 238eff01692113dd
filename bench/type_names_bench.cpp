// Costs of type names on the paths that sorting and drawing take: a common extension from the
// built-in table, another extension from the locked cache, and sorting a large folder by type.

#include "core/model/collate.h"
#include "core/model/sort.h"
#include "core/model/type_names.h"

#include <fmt/format.h>

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

using namespace vumo::core;

void type_name_common(benchmark::State& state)
{
    Entry const entry = new_entry("Quarterly report.docx", EntryKind::file(), 0, {}, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(entry_type_name(entry));
}
BENCHMARK(type_name_common);

void type_name_cached(benchmark::State& state)
{
    Entry const entry = new_entry("capture.pcapng", EntryKind::file(), 0, {}, 0);
    store_shell_type_name("pcapng", "Wireshark capture file");
    for (auto _ : state)
        benchmark::DoNotOptimize(entry_type_name(entry));
}
BENCHMARK(type_name_cached);

// 100,000 files over 147 extensions, 100 of them without a name of their own; with locale
// collation (names that tie on type get their collation keys during the sort) and without.
void sort_by_type(benchmark::State& state)
{
    ScopedCollationForTesting const collation(state.range(0) != 0);
    std::vector<Entry> entries;
    for (int i = 0; i < 100'000; ++i) {
        auto const extension = i % 2 ? fmt::format("x{}", i % 200) : std::string(common_type_extensions()[i % 47]);
        entries.push_back(new_entry(fmt::format("file {}.{}", i, extension), EntryKind::file(), 0, {}, 0));
    }
    SortSettings settings;
    settings.key = SortKey::Type;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Entry> copy = entries;
        state.ResumeTiming();
        sort_entries(settings, copy);
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(sort_by_type)->ArgName("locale")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
