#include "core/index/pinyin.h"

#include <cstdint>

namespace vumo::core {

bool contains_han(std::string_view text)
{
    auto const byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    auto const is_continuation = [&](size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
    for (size_t i = 0; i < text.size(); ++i) {
        uint8_t const lead = byte(i);
        if (lead < 0xE4 || lead > 0xE9)
            continue;
        // Three-byte characters from U+4E00 (E4 B8 80) to U+9FFF (E9 BF BF).
        if (is_continuation(i + 1) && is_continuation(i + 2) && (lead != 0xE4 || byte(i + 1) >= 0xB8))
            return true;
    }
    return false;
}

} // namespace vumo::core
