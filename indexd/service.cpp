#include "indexd/service.h"

#include <fmt/core.h>

#include <algorithm>

namespace vumo::indexd {

std::string indexd_log_line(int64_t seconds_since_1970, log::Level level, std::string_view message)
{
    return fmt::format("{} {} {}\n", std::max<int64_t>(seconds_since_1970, 0), log::level_name(level), message);
}

} // namespace vumo::indexd
