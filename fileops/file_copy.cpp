#include "fileops/file_copy.h"

#include <fmt/format.h>

namespace vumo::fileops {

std::string temporary_copy_name(uint64_t random) { return fmt::format("~vumo-{:016x}.tmp", random); }

bool is_temporary_copy_name(std::string_view name)
{
    if (name.size() != 6 + 16 + 4 || !name.starts_with("~vumo-") || !name.ends_with(".tmp"))
        return false;
    for (char const c : name.substr(6, 16)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

bool is_stop_error(core::IoError const& error)
{
    return !error.os_code() && error.kind() == core::IoErrorKind::Other && error.message() == "stopped";
}

} // namespace vumo::fileops
