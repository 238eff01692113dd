#pragma once

// Short texts for a media file's length and bit rate, as item details show them. They do not
// depend on the UI language: digits, colons and commas are the same everywhere.

#include <cstdint>
#include <string>

namespace vumo::core {

// "m:ss" below an hour, "h:mm:ss" from an hour on (hours do not wrap at a day). Fractions of a
// second are dropped, not rounded.
std::string format_duration_ms(uint64_t ms);

// Kilobits a second, rounded half up, with thousands grouped: "1,000 kbps".
std::string format_bitrate(uint32_t bits_per_second);

// The decimal text with a comma before every group of three digits: 1234567 gives "1,234,567".
std::string group_thousands(uint64_t number);

} // namespace vumo::core
