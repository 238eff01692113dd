#include "gui/text/utf16_text.h"

#include "platform/utf.h"

#include <algorithm>

namespace vumo::gui {

uint32_t Utf16Text::unit_of_byte(size_t byte) const
{
    auto const it = std::lower_bound(byte_of_unit.begin(), byte_of_unit.end(), byte);
    return static_cast<uint32_t>(it - byte_of_unit.begin());
}

Utf16Text to_utf16_text(std::string_view utf8)
{
    Utf16Text out;
    out.units.reserve(utf8.size());
    out.byte_of_unit.reserve(utf8.size() + 1);
    for (size_t i = 0; i < utf8.size();) {
        auto const start = static_cast<uint32_t>(i);
        char32_t c = decode_utf8(utf8, i, Surrogates::Allow).value_or(U'\uFFFD');
        if (c >= 0x10000) {
            c -= 0x10000;
            out.units.push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
            out.units.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
            out.byte_of_unit.push_back(start);
            out.byte_of_unit.push_back(start);
        } else {
            out.units.push_back(static_cast<wchar_t>(c));
            out.byte_of_unit.push_back(start);
        }
    }
    out.byte_of_unit.push_back(static_cast<uint32_t>(utf8.size()));
    return out;
}

} // namespace vumo::gui
