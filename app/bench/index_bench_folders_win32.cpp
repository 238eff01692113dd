#include "app/bench/index_bench_folders.h"
#include "app/bench/index_bench_report.h"
#include "platform/data_folders.h"
#include "platform/handle.h"
#include "platform/log.h"
#include "platform/utf.h"

#include <windows.h>

#include <filesystem>
#include <thread>
#include <vector>

namespace vumo::app {

namespace {

constexpr int removal_attempts = 30;
constexpr auto removal_pause = std::chrono::milliseconds(100);

std::filesystem::path fs_path(std::string const& path) { return std::filesystem::path(to_wide_nul(path).c_str()); }

} // namespace

void remove_temp_dir_with_retry(std::string const& path)
{
    for (int attempt = 0; attempt < removal_attempts; ++attempt) {
        std::error_code error;
        std::filesystem::remove_all(fs_path(path), error);
        if (!error || error == std::errc::no_such_file_or_directory)
            return;
        std::this_thread::sleep_for(removal_pause);
    }
    VUMO_LOG_WARN("vumo_app::bench_index", "could not delete {}", path);
}

bool process_is_running(uint32_t id)
{
    UniqueKernelHandle process(OpenProcess(SYNCHRONIZE, FALSE, id));
    return process && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

void sweep_index_bench_folders(std::string const& temp, std::function<bool(uint32_t)> const& is_running)
{
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileW(to_wide_nul(join_path(temp, "*")).c_str(), &data));
    if (!find)
        return;
    std::vector<std::string> old;
    do {
        std::wstring_view const wide = data.cFileName;
        auto const name = to_utf8(wide);
        // A name that is not valid Unicode is nobody's benchmark folder.
        if (std::wstring_view(to_wide_nul(name).c_str()) != wide)
            continue;
        auto const id = index_bench_folder_process(name);
        if (!id || (*id != GetCurrentProcessId() && is_running(*id)))
            continue;
        old.push_back(join_path(temp, name));
    } while (FindNextFileW(find.get(), &data));
    for (auto const& path : old) {
        std::error_code ignored;
        std::filesystem::remove_all(fs_path(path), ignored);
    }
}

} // namespace vumo::app
