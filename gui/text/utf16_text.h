#pragma once

// Text for DirectWrite, which counts in UTF-16 units, with the way back to the UTF-8 bytes the
// rest of the program counts in.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::gui {

struct Utf16Text {
    std::wstring units;
    // The UTF-8 byte each unit's character starts at (both units of a surrogate pair give the
    // same byte); one more entry at the end holds the text's length.
    std::vector<uint32_t> byte_of_unit;

    // The first unit of the character at or after `byte`.
    uint32_t unit_of_byte(size_t byte) const;
    uint32_t byte_at(uint32_t unit) const
    {
        return byte_of_unit[unit < byte_of_unit.size() ? unit : byte_of_unit.size() - 1];
    }
};

// Bytes that are not UTF-8 each become one U+FFFD, standing for the bytes they replace; encoded
// lone surrogates (WTF-8) stay single units.
Utf16Text to_utf16_text(std::string_view utf8);

} // namespace vumo::gui
