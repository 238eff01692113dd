// The native build's versions of the platform calls that Windows answers in the program: the
// environment, the running program's path, the local time of log lines, the console's colours, the system's error texts
// and the string arena's chunks.
// Only what the portable code under test reaches for; never part of the program.

#include "platform/data_folders.h"
#include "platform/environment.h"
#include "platform/log.h"
#include "platform/os_error.h"

#include <fmt/core.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace vumo {

std::optional<std::string> environment_variable(std::string_view name)
{
    if (char const* value = std::getenv(std::string(name).c_str()))
        return std::string(value);
    return std::nullopt;
}

std::string executable_path()
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

// A native run is never the portable installation.
std::optional<std::string> portable_data_dir_for(std::string_view) { return std::nullopt; }

std::string system_message(int32_t hresult) { return fmt::format("system error {:#010x}", uint32_t(hresult)); }

// 64 KiB aligned to 64 KiB, as Windows' allocation granularity gives them.
void* allocate_string_chunk() { return std::aligned_alloc(64 * 1024, 64 * 1024); }

void free_string_chunk(void* chunk) noexcept { std::free(chunk); }

namespace log {

LocalTime local_time_now()
{
    auto const now = std::chrono::system_clock::now();
    std::time_t const seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local {};
    localtime_r(&seconds, &local);
    auto const millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return { local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
        int(millis), int(local.tm_gmtoff / 60) };
}

bool stderr_takes_colors() { return false; }

} // namespace log

} // namespace vumo
