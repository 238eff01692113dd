#include "app/start/remote_cache.h"

#include <system_error>
#include <vector>

namespace vumo::app {

std::filesystem::path remote_cache_folder()
{
    std::error_code error;
    auto const temp = std::filesystem::temp_directory_path(error);
    return (error ? std::filesystem::path() : temp) / "Vumo" / "remote";
}

size_t prune_remote_cache(
    std::filesystem::path const& folder, std::filesystem::file_time_type now, std::chrono::hours max_age)
{
    std::error_code error;
    std::vector<std::filesystem::path> old;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code time_error;
        auto const written = it->last_write_time(time_error);
        if (!time_error && written < now - max_age)
            old.push_back(it->path());
    }
    size_t removed = 0;
    for (auto const& path : old) {
        std::error_code remove_error;
        if (std::filesystem::remove_all(path, remove_error) != static_cast<std::uintmax_t>(-1) && !remove_error)
            ++removed;
    }
    return removed;
}

} // namespace vumo::app
