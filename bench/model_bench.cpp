// Costs of the file model on large folders: sorting a new listing by name, and applying the
// watch's change batches at the largest size a listing accepts.
//
//     bench_model.exe [--write-names=PATH] [benchmark flags]
//
// --write-names writes the names the sort benchmarks use, one a line in UTF-8, so that another
// sorter can be timed on the very same names (bench/sort_vs_sortv.sh).

#include "core/model/collate.h"
#include "core/model/file_attributes.h"
#include "core/model/model.h"
#include "core/model/sort.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vumo::core;

// Names as a large folder holds them: camera pictures, numbered documents, accented and
// Chinese names, and one folder in ten. Every name is unique. They come in a shuffled order, and
// the entries are made in that order, as a folder enumeration makes them.
std::vector<Entry> folder_of(size_t count, uint32_t seed = 1)
{
    std::mt19937 random(seed);
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    std::vector<Entry> entries;
    entries.reserve(count);
    for (size_t i : order) {
        std::string const n = std::to_string(i);
        std::string const r = std::to_string(random() % 1000);
        std::string name;
        switch (i % 10) {
        case 0:
            name = "Project " + r + " " + n;
            break;
        case 1:
        case 2:
            name = "IMG_" + n + ".JPG";
            break;
        case 3:
            name = "Report " + r + " (final " + n + ").docx";
            break;
        case 4:
            name = "photo-" + n + "-" + r + ".png";
            break;
        case 5:
            name = "\xC3\x9C"
                   "bersicht "
                + n + ".pdf";
            break;
        case 6:
            name = "\xE6\x96\x87\xE4\xBB\xB6" + n + ".txt";
            break;
        case 7:
            name = "v1." + r + "." + n + ".tar.gz";
            break;
        default:
            name = "notes_" + r + "_" + n + ".md";
            break;
        }
        bool const is_folder = i % 10 == 0;
        entries.push_back(new_entry(name, is_folder ? EntryKind::folder() : EntryKind::file(),
            is_folder ? 0 : random() % 100000, 133'000'000'000'000'000 + static_cast<int64_t>(random()),
            is_folder ? file_attribute::directory : file_attribute::archive));
    }
    return entries;
}

// Times sorting a fresh copy of the entries on each iteration; copying and freeing are not timed.
void time_sorts(benchmark::State& state, std::vector<Entry> const& entries)
{
    SortSettings const settings;
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = entries;
        state.ResumeTiming();
        sort_entries(settings, copy);
        benchmark::DoNotOptimize(copy.data());
        state.PauseTiming();
        copy = {};
        state.ResumeTiming();
    }
}

// Natural order, folders first: the order when Windows gives no sort keys.
void sort_by_name_natural(benchmark::State& state)
{
    ScopedCollationForTesting const natural(false);
    auto const entries = folder_of(static_cast<size_t>(state.range(0)));
    time_sorts(state, entries);
}
BENCHMARK(sort_by_name_natural)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Locale order on new entries: the sort keys are made first (on up to 8 threads).
void sort_by_name_locale_new_keys(benchmark::State& state)
{
    auto const entries = folder_of(static_cast<size_t>(state.range(0)));
    SortSettings const settings;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Entry> fresh;
        fresh.reserve(entries.size());
        for (auto const& entry : entries)
            fresh.push_back(entry_with_display_name(entry, std::nullopt)); // no key yet
        state.ResumeTiming();
        sort_entries(settings, fresh);
        benchmark::DoNotOptimize(fresh.data());
        state.PauseTiming();
        fresh = {};
        state.ResumeTiming();
    }
}
BENCHMARK(sort_by_name_locale_new_keys)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Locale order again, the keys already made: a re-sort of a shown listing.
void sort_by_name_locale_keyed(benchmark::State& state)
{
    auto entries = folder_of(static_cast<size_t>(state.range(0)));
    collate_names(entries);
    time_sorts(state, entries);
}
BENCHMARK(sort_by_name_locale_keyed)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Batches of `changes` names against a listing of `listed` entries, half removals and half
// upserts; two batches alternate so that the listing returns to its first state. With a reader
// holding the entries, every batch goes into a copy of the vector.
void apply_batches(benchmark::State& state, bool reader_holds_entries)
{
    auto const listed = static_cast<size_t>(state.range(0));
    auto const changes = static_cast<size_t>(state.range(1));
    auto const all = folder_of(listed + changes / 2, 3);
    // The first `listed` entries start in the listing; the rest come and go with the batches.
    std::vector<Entry> initial(all.begin(), all.begin() + static_cast<ptrdiff_t>(listed));
    std::vector<Entry> const outside(all.begin() + static_cast<ptrdiff_t>(listed), all.end());
    std::vector<Entry> const inside(initial.begin(), initial.begin() + static_cast<ptrdiff_t>(changes / 2));
    auto const batch_of = [](std::vector<Entry> const& going, std::vector<Entry> const& coming) {
        ChangeBatch batch;
        for (auto const& entry : going)
            batch.removed.push_back(entry.name);
        batch.upserts = coming;
        return batch;
    };
    ChangeBatch const swap_out = batch_of(inside, outside);
    ChangeBatch const swap_in = batch_of(outside, inside);

    ScopedCollationForTesting const natural(false);
    SortSettings const settings;
    sort_entries(settings, initial);
    Listing listing;
    install_listing(listing, std::make_shared<EntryVector>(std::move(initial)), settings, true);
    bool out = true;
    // Only the call is timed: the copy of the batch and the reader are set up outside it.
    for (auto _ : state) {
        ChangeBatch batch = out ? swap_out : swap_in;
        std::shared_ptr<EntryVector const> reader;
        if (reader_holds_entries)
            reader = listing.entries;
        auto const start = std::chrono::steady_clock::now();
        auto const outcome = apply_listing_changes(listing, std::move(batch));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (outcome != BatchOutcome::Applied)
            state.SkipWithError("batch refused");
        out = !out;
    }
}

void apply_batch(benchmark::State& state) { apply_batches(state, false); }
void apply_batch_copy_on_write(benchmark::State& state) { apply_batches(state, true); }
BENCHMARK(apply_batch)->Args({ 100'000, 20 })->Args({ 1'000, 2'000 })->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(apply_batch_copy_on_write)
    ->Args({ 100'000, 20 })
    ->Args({ 1'000, 2'000 })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

bool write_names(std::string_view path)
{
    std::FILE* out = std::fopen(std::string(path).c_str(), "wb");
    if (!out)
        return false;
    for (auto const& entry : folder_of(100'000)) {
        std::fwrite(entry.name.data(), 1, entry.name.size(), out);
        std::fputc('\n', out);
    }
    return std::fclose(out) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    constexpr std::string_view flag = "--write-names=";
    for (int i = 1; i < argc; ++i) {
        std::string_view const argument = argv[i];
        if (argument.starts_with(flag)) {
            if (!write_names(argument.substr(flag.size()))) {
                std::fprintf(stderr, "cannot write %s\n", argv[i] + flag.size());
                return 1;
            }
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
