#pragma once

// Paths are held as WTF-8: UTF-8 that may also carry the unpaired surrogates Windows allows in
// names, so that a path goes back to Windows unit for unit. These turn such text into text that
// can be shown or compared.

#include <cstddef>
#include <string>
#include <string_view>

namespace vumo::core::internal {

// Well-formed UTF-8 with each unpaired surrogate (and each byte that is not UTF-8) as U+FFFD.
std::string lossy_text(std::string_view path);

// How many UTF-16 units the text takes once converted, as Windows counts path lengths.
size_t utf16_length(std::string_view path);

} // namespace vumo::core::internal
