#include "core/model/media_text.h"

#include <fmt/core.h>

namespace vumo::core {

std::string format_duration_ms(uint64_t ms)
{
    uint64_t const hours = ms / 3'600'000;
    uint64_t const minutes = (ms / 60'000) % 60;
    uint64_t const seconds = (ms / 1000) % 60;
    if (hours > 0)
        return fmt::format("{}:{:02}:{:02}", hours, minutes, seconds);
    return fmt::format("{}:{:02}", minutes, seconds);
}

std::string format_bitrate(uint32_t bits_per_second)
{
    uint64_t const kilobits = (uint64_t { bits_per_second } + 500) / 1000;
    return group_thousands(kilobits) + " kbps";
}

std::string group_thousands(uint64_t number)
{
    std::string const digits = fmt::format("{}", number);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

} // namespace vumo::core
