// Listing a real folder of 100,000 files through the listing service, from the request to the
// sorted, complete FolderListed message: the time, and the memory the listing needs at its peak
// (private bytes and working set above what the process held before).
//
// The folder is the one the core tests' set-up makes beside the build's program folders
// (ctest -R core_listing_folder makes it on the host: made through the system under Wine, each
// new name would cost a read of the whole folder). VUMO_BENCH_FOLDER names another folder.

#include "core/fs/local_paths.h"
#include "core/fs/windows_file_system.h"
#include "core/service/listing.h"
#include "platform/environment.h"
#include "platform/utf.h"

#include <windows.h>

#include <psapi.h>

#include <benchmark/benchmark.h>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace vumo;
using namespace vumo::core;

std::optional<std::string> folder_to_list()
{
    if (auto named = environment_variable("VUMO_BENCH_FOLDER"))
        return named;
    auto root = executable_path();
    for (int up = 0; up < 2; ++up)
        root = std::string(parent_folder(root));
    auto folder = root + "\\test-folders\\files-100k";
    if (GetFileAttributesW(to_wide_nul(folder).c_str()) == INVALID_FILE_ATTRIBUTES)
        return std::nullopt;
    return folder;
}

PROCESS_MEMORY_COUNTERS memory_counters()
{
    PROCESS_MEMORY_COUNTERS counters {};
    counters.cb = sizeof counters;
    K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters;
}

// Lists the folder once and waits for its complete listing.
ListingMessage::FolderListed list_once(std::string const& folder)
{
    std::mutex mutex;
    std::condition_variable done;
    std::optional<ListingMessage::FolderListed> complete;
    auto loader = new_listing_loader(local_file_system(), [&](ListingMessage message) {
        auto* listed = std::get_if<ListingMessage::FolderListed>(&message.value);
        if (!listed || !listed->complete)
            return;
        std::lock_guard lock(mutex);
        complete = std::move(*listed);
        done.notify_all();
    });
    loader.start_listing(folder, {});
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return complete.has_value(); });
    return std::move(*complete);
}

double megabytes(size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }
double milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void list_folder_100k(benchmark::State& state)
{
    auto const folder = folder_to_list();
    if (!folder) {
        state.SkipWithError("no folder to list: run ctest -R core_listing_folder, or set VUMO_BENCH_FOLDER");
        return;
    }
    // The first listing of the process measures the memory: the peaks only ever grow.
    auto const before = memory_counters();
    {
        auto const first = list_once(*folder);
        state.counters["entries"] = static_cast<double>(first.entries->size());
        auto const after = memory_counters();
        state.counters["peak_private_MB"] = megabytes(after.PeakPagefileUsage - before.PagefileUsage);
        state.counters["peak_working_set_MB"] = megabytes(after.PeakWorkingSetSize - before.WorkingSetSize);
    }
    double enumerate = 0, sort = 0;
    for (auto _ : state) {
        auto const listed = list_once(*folder);
        enumerate += milliseconds(listed.enumerate_time);
        sort += milliseconds(listed.sort_time);
    }
    state.counters["enumerate_ms"] = enumerate / static_cast<double>(state.iterations());
    state.counters["sort_ms"] = sort / static_cast<double>(state.iterations());
}
BENCHMARK(list_folder_100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The parts of the listing: the system's enumeration alone, and reading the entries through the
// file system (enumeration and entries made, no sorting).
void system_enumeration_100k(benchmark::State& state)
{
    auto const folder = folder_to_list();
    if (!folder) {
        state.SkipWithError("no folder to list");
        return;
    }
    auto const pattern = to_wide_nul(search_pattern(*folder));
    size_t count = 0;
    for (auto _ : state) {
        WIN32_FIND_DATAW data;
        HANDLE search = FindFirstFileExW(
            pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
        count = 0;
        if (search != INVALID_HANDLE_VALUE) {
            do
                ++count;
            while (FindNextFileW(search, &data));
            FindClose(search);
        }
    }
    state.counters["entries"] = static_cast<double>(count);
}
BENCHMARK(system_enumeration_100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void read_dir_100k(benchmark::State& state)
{
    auto const folder = folder_to_list();
    if (!folder) {
        state.SkipWithError("no folder to list");
        return;
    }
    size_t count = 0;
    for (auto _ : state) {
        std::vector<Entry> entries;
        auto reader = local_file_system()->read_dir(*folder);
        while (auto step = (*reader)->next()) {
            if (*step)
                entries.push_back(std::move(**step));
        }
        count = entries.size();
    }
    state.counters["entries"] = static_cast<double>(count);
}
BENCHMARK(read_dir_100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
