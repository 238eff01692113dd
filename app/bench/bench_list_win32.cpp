#include "app/bench/bench_list.h"
#include "app/bench/fixture_entries.h"
#include "core/fs/windows_file_system.h"
#include "core/model/collate.h"
#include "core/model/entry.h"
#include "core/model/sort.h"
#include "platform/data_folders.h"
#include "platform/error.h"

#include <windows.h>

#include <psapi.h>

#include <chrono>
#include <span>
#include <vector>

namespace vumo::app {

namespace {

double milliseconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

enum class WorkingSet : uint8_t { Now, Peak };

std::optional<uint64_t> working_set(WorkingSet which)
{
    PROCESS_MEMORY_COUNTERS counters {};
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return std::nullopt;
    return which == WorkingSet::Peak ? counters.PeakWorkingSetSize : counters.WorkingSetSize;
}

// FNV-1a over the names in order, each followed by a NUL: equal digests, equal orders.
uint64_t order_digest(std::span<core::Entry const> entries)
{
    uint64_t digest = 14695981039346656037u;
    for (auto const& entry : entries) {
        for (char const c : entry.name.view()) {
            digest ^= static_cast<uint8_t>(c);
            digest *= 1099511628211u;
        }
        digest *= 1099511628211u;
    }
    return digest;
}

} // namespace

core::IoResult<ListBenchReport> measure_listing(std::string const& folder)
{
    ListBenchReport report;
    report.start_working_set_bytes = working_set(WorkingSet::Now);
    std::vector<core::Entry> entries;
    auto const t0 = std::chrono::steady_clock::now();
    auto reader = VUMO_TRY(core::local_file_system()->read_dir(folder));
    while (auto entry = reader->next())
        entries.push_back(VUMO_TRY(std::move(*entry)));
    report.enumerate_ms = milliseconds_since(t0);

    // As a folder's listing sorts: the keys first, then the order.
    auto const t1 = std::chrono::steady_clock::now();
    core::collate_names(entries);
    report.sort_keys_ms = milliseconds_since(t1);
    core::sort_entries(core::SortSettings {}, entries);
    report.sort_ms = milliseconds_since(t1);

    report.items = entries.size();
    report.peak_working_set_bytes = working_set(WorkingSet::Peak);
    report.order_digest = order_digest(entries);
    return report;
}

core::IoResult<ListBenchReport> run_list_bench(std::optional<std::string> folder)
{
    bool const temporary = !folder;
    auto const prepared = VUMO_TRY(list_fixture_folder(std::move(folder)));
    // The measured listing counts the folder too: only one that holds too few is filled and
    // listed again.
    auto report = measure_listing(prepared);
    if (report && report->items < fixture_entry_count) {
        if (auto filled = fill_list_fixture(prepared, report->items); filled)
            report = measure_listing(prepared);
        else
            report = filled.error();
    }
    if (temporary)
        remove_folder_trees({ prepared });
    return report;
}

} // namespace vumo::app
