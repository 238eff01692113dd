// The size count of a file operation's items ("op-size") over a folder of 100,000 files, with its
// real budget of time and entries, beside its floor: the bare enumeration of the same folder with
// FindFirstFileExW and FindNextFileW, which the count cannot do without. Both report entries per
// second; the ratio of their times is what the count adds.
//
// The folder is the one the core tests' set-up makes in the build folder (ctest -R
// core_listing_folder makes it on the host); VUMO_BENCH_FOLDER names another folder.

#include "app/platform/item_sizes.h"
#include "core/fs/local_paths.h"
#include "core/fs/windows_file_system.h"
#include "platform/environment.h"
#include "platform/handle.h"
#include "platform/utf.h"

#include <windows.h>

#include <benchmark/benchmark.h>
#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace vumo;

std::optional<std::string> folder_to_count()
{
    if (auto named = environment_variable("VUMO_BENCH_FOLDER"))
        return named;
    std::string build = executable_path();
    for (int up = 0; up < 2; ++up)
        build = std::string(core::parent_folder(build));
    std::string folder = build + "\\test-folders\\files-100k";
    if (GetFileAttributesW(to_wide_nul(folder).c_str()) == INVALID_FILE_ATTRIBUTES)
        return std::nullopt;
    return folder;
}

// The floor: every entry of the folder read once, its size added.
uint64_t enumerate(std::string const& folder, uint64_t& entries)
{
    WIN32_FIND_DATAW found {};
    UniqueFind find(FindFirstFileExW(to_wide_nul(folder + "\\*").c_str(), FindExInfoBasic, &found,
        FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    uint64_t total = 0;
    if (!find)
        return total;
    do {
        ++entries;
        total += (uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    } while (FindNextFileW(find.get(), &found));
    return total;
}

void floor_enumeration(benchmark::State& state)
{
    auto const folder = folder_to_count();
    if (!folder) {
        state.SkipWithError("no test-folders\\files-100k beside the build's programs");
        return;
    }
    uint64_t entries = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(enumerate(*folder, entries));
    state.counters["entries/s"] = benchmark::Counter(double(entries), benchmark::Counter::kIsRate);
}
BENCHMARK(floor_enumeration)->Unit(benchmark::kMillisecond)->UseRealTime();

void sum_item_sizes_100k(benchmark::State& state)
{
    auto const folder = folder_to_count();
    if (!folder) {
        state.SkipWithError("no test-folders\\files-100k beside the build's programs");
        return;
    }
    uint64_t entries_per_walk = 0;
    (void)enumerate(*folder, entries_per_walk);
    auto const files = core::local_file_system();
    uint64_t entries = 0;
    for (auto _ : state) {
        app::SizeJob job { { *folder }, std::make_shared<std::atomic<uint64_t>>(0) };
        if (!app::sum_item_sizes_with(*files, job)) {
            state.SkipWithError("the count ran out of its budget");
            return;
        }
        entries += entries_per_walk;
    }
    state.counters["entries/s"] = benchmark::Counter(double(entries), benchmark::Counter::kIsRate);
}
BENCHMARK(sum_item_sizes_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
