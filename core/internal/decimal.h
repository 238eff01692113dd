#pragma once

// Unsigned decimal text as ordinary integer parsing reads it: an optional '+' and then one or more
// digits, nothing else around them. Used by the readers of stored and outside text.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vumo::core::internal {

// None for any other text and for a value above `max`.
inline std::optional<uint64_t> parse_decimal(std::string_view text, uint64_t max = UINT64_MAX)
{
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        uint64_t const digit = static_cast<uint64_t>(c - '0');
        if (value > (max - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace vumo::core::internal
