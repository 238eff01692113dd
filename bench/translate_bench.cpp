// Costs of the text lookup every view makes: parsing one language's table of the full size the
// catalogue grows to (1,694 keys), and looking a text up in the current language, through parent
// languages to English, with placeholders filled.

#include "app/i18n/translate.h"
#include "platform/current_locale.h"

#include <fmt/format.h>

#include <benchmark/benchmark.h>
#include <string>

namespace {

using namespace vumo;
using namespace vumo::app;

// A table in the embedded form with 1,694 keys and texts of 60 bytes, the size of a real one.
std::string full_size_table()
{
    constexpr size_t keys = 1694;
    std::string table = fmt::format("{};", keys);
    for (size_t i = 0; i < keys; ++i) {
        auto const key = fmt::format("family{}.text_number_{}", i % 73, i);
        std::string const text(60, 'x');
        table += fmt::format("{},{};{}{}", key.size(), text.size(), key, text);
    }
    return table;
}

void parse_full_size_table(benchmark::State& state)
{
    auto const table = full_size_table();
    for (auto _ : state)
        benchmark::DoNotOptimize(core::parse_translation_table(table));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * table.size()));
}
BENCHMARK(parse_full_size_table);

// 0: the current language has the key; 1: its parent has it (de-AT); 2: only English (it).
void lookup(benchmark::State& state)
{
    char const* const locales[] = { "de", "de-AT", "it" };
    set_current_locale(locales[state.range(0)]);
    (void)load_translations();
    for (auto _ : state)
        benchmark::DoNotOptimize(translate_or_key("clip.busy"));
    set_current_locale("en");
}
BENCHMARK(lookup)->Arg(0)->Arg(1)->Arg(2);

void lookup_with_placeholders(benchmark::State& state)
{
    set_current_locale("fr");
    for (auto _ : state)
        benchmark::DoNotOptimize(
            translate_or_key("verify.failed_other", { { "count", 12 }, { "names", "a.txt, b.txt" } }));
    set_current_locale("en");
}
BENCHMARK(lookup_with_placeholders);

} // namespace

BENCHMARK_MAIN();
