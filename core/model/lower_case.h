#pragma once

// Case-blind comparisons of item names use the full Unicode lower-case mapping, the same on
// every machine: never a locale.

#include <string>
#include <string_view>

namespace vumo::core {

// The full lower-case mapping of every character (İ becomes "i̇", a word-final Σ becomes ς), so
// the length may change. Bytes that are not UTF-8, and lone surrogates, are kept as they are.
std::string to_lower(std::string_view text);

// True when to_lower would give another text.
bool changes_under_lower(std::string_view text);

} // namespace vumo::core
