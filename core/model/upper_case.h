#pragma once

// The full Unicode upper-case mapping, the same on every machine: never a locale.

#include <string>
#include <string_view>

namespace vumo::core {

// Every character under its full upper-case mapping, so the length may change (ß becomes "SS",
// ﬁ becomes "FI"). Bytes that are not UTF-8, and lone surrogates, are kept as they are.
std::string to_upper(std::string_view text);

} // namespace vumo::core
