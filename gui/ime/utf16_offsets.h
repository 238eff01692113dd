#pragma once

// Offsets in UTF-8 text counted the input methods' way, in UTF-16 code units, and back. Both
// walk whole characters, so a result always lies on a character boundary: an offset that falls
// inside a character (between the two units of a surrogate pair, or inside a UTF-8 sequence)
// counts that whole character, and one past the end gives the end.
//
// An ill-formed UTF-8 sequence counts as one character of one unit, as its U+FFFD would.

#include "gui/ime/input_handler.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vumo::gui {

// The byte offset where `offset16` units of `text` end.
size_t utf8_offset_from_utf16(std::string_view text, uint32_t offset16);
// The number of units of the characters before byte `offset` (a character it cuts counts whole).
uint32_t utf16_offset_from_utf8(std::string_view text, size_t offset);
uint32_t utf16_length(std::string_view text);

struct ByteRange {
    size_t start = 0;
    size_t end = 0;

    friend bool operator==(ByteRange, ByteRange) = default;
};

// Each end converted on its own.
ByteRange byte_range_from_utf16(std::string_view text, Utf16Range range);
Utf16Range utf16_range_from_bytes(std::string_view text, ByteRange range);

} // namespace vumo::gui
