#include "app/bench/bench_list.h"
#include "app/bench/fixture_entries.h"
#include "core/fs/windows_file_system.h"
#include "core/model/entry.h"
#include "core/model/sort.h"
#include "platform/data_folders.h"
#include "platform/error.h"

#include <windows.h>

#include <psapi.h>

#include <chrono>
#include <vector>

namespace vumo::app {

namespace {

double milliseconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::optional<uint64_t> peak_working_set()
{
    PROCESS_MEMORY_COUNTERS counters {};
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return std::nullopt;
    return counters.PeakWorkingSetSize;
}

} // namespace

core::IoResult<ListBenchReport> measure_listing(std::string const& folder)
{
    ListBenchReport report;
    std::vector<core::Entry> entries;
    auto const t0 = std::chrono::steady_clock::now();
    auto reader = VUMO_TRY(core::local_file_system()->read_dir(folder));
    while (auto entry = reader->next())
        entries.push_back(VUMO_TRY(std::move(*entry)));
    report.enumerate_ms = milliseconds_since(t0);

    auto const t1 = std::chrono::steady_clock::now();
    core::sort_entries(core::SortSettings {}, entries);
    report.sort_ms = milliseconds_since(t1);

    report.items = entries.size();
    report.peak_working_set_bytes = peak_working_set();
    return report;
}

core::IoResult<ListBenchReport> run_list_bench(std::optional<std::string> folder)
{
    bool const temporary = !folder;
    // The fixture removes a temporary folder itself when it cannot fill it.
    auto const prepared = VUMO_TRY(prepare_list_fixture(std::move(folder)));
    auto report = measure_listing(prepared);
    if (temporary)
        remove_folder_trees({ prepared });
    return report;
}

} // namespace vumo::app
