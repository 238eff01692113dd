#include "app/bench/index_bench_folders.h"
#include "app/bench/index_bench_run.h"
#include "core/fs/windows_file_system.h"
#include "core/index/build.h"
#include "core/index/persist.h"
#include "core/model/collate.h"
#include "platform/utf.h"

#include <fmt/core.h>

#include <windows.h>

#include <psapi.h>

#include <chrono>
#include <filesystem>

namespace vumo::app {

namespace {

std::filesystem::path fs_path(std::string const& path) { return std::filesystem::path(to_wide_nul(path).c_str()); }

std::string temp_folder()
{
    wchar_t temp[MAX_PATH + 1];
    DWORD const length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH)
        return ".";
    return to_wtf8(std::wstring_view(temp, length));
}

// The local fixed drives, as roots such as "C:\".
std::vector<std::string> fixed_drive_roots()
{
    std::vector<std::string> roots;
    DWORD const drives = GetLogicalDrives();
    for (int letter = 0; letter < 26; ++letter) {
        if (!(drives & (DWORD { 1 } << letter)))
            continue;
        wchar_t const root[] = { static_cast<wchar_t>(L'A' + letter), L':', L'\\', 0 };
        if (GetDriveTypeW(root) == DRIVE_FIXED)
            roots.push_back(to_utf8(root));
    }
    return roots;
}

// Adds up the sizes of the folder's files whose extension is exactly "bin".
std::optional<uint64_t> index_file_bytes(std::string const& folder)
{
    std::error_code error;
    uint64_t total = 0;
    for (auto const& item : std::filesystem::directory_iterator(fs_path(folder), error)) {
        auto const name = item.path().filename().wstring();
        auto const dot = name.rfind(L'.');
        if (dot == std::wstring::npos || dot == 0 || name.substr(dot + 1) != L"bin")
            continue;
        std::error_code size_error;
        auto const size = item.file_size(size_error);
        if (!size_error)
            total += size;
    }
    if (error)
        return std::nullopt;
    return total;
}

} // namespace

Result<IndexBenchReport, BenchError> run_index_bench()
{
    std::string const temp = temp_folder();
    sweep_index_bench_folders(temp, process_is_running);
    std::string folder = temp;
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    folder += fmt::format("{}{}", index_bench_folder_prefix, GetCurrentProcessId());
    std::error_code ignored;
    std::filesystem::remove_all(fs_path(folder), ignored);
    std::error_code created;
    std::filesystem::create_directories(fs_path(folder), created);
    if (created)
        return std::unexpected(BenchError { BenchError::Kind::CreateTempDir, folder, created.message() });

    std::vector<std::string> const roots = fixed_drive_roots();
    if (roots.empty()) {
        remove_temp_dir_with_retry(folder);
        return std::unexpected(BenchError { BenchError::Kind::NoDrives, {}, {} });
    }

    // A first build without the search service: every root is walked, on a worker per core.
    auto const start = std::chrono::steady_clock::now();
    std::atomic<bool> const cancel = false;
    core::index::BuildProgress progress;
    auto const workers = static_cast<unsigned>(std::max<size_t>(1, core::logical_processor_count()));
    core::index::GlobalIndex index = core::index::build_index(core::local_file_system(), roots, workers, cancel,
        progress, {}, core::index::IndexBuildSettings {}, core::index::decline_listing);
    auto const saved = core::index::write_index_file_at(index, folder + "\\index.bin");
    IndexBenchReport report;
    report.elapsed = std::chrono::steady_clock::now() - start;
    report.items = index.entry_count();

    PROCESS_MEMORY_COUNTERS counters {};
    counters.cb = sizeof counters;
    if (K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
        report.peak_working_set = counters.PeakWorkingSetSize;
        report.working_set = counters.WorkingSetSize;
        report.peak_private = counters.PeakPagefileUsage;
        report.private_bytes = counters.PagefileUsage;
    }
    report.index_file_bytes = saved ? index_file_bytes(folder) : std::nullopt;
    for (std::string const& root : roots)
        report.volumes.push_back({ root, 0, IndexMethod { IndexMethod::Kind::WalkNoService, {} } });
    remove_temp_dir_with_retry(folder);
    return report;
}

} // namespace vumo::app
