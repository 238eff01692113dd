#include "core/internal/wtf8.h"

#include "platform/utf.h"

namespace vumo::core::internal {

std::string lossy_text(std::string_view path)
{
    if (is_valid_utf8(path))
        return std::string(path);
    // Through UTF-16, so that one surrogate becomes one U+FFFD rather than one per byte.
    return to_utf8(to_wide_nul(path));
}

size_t utf16_length(std::string_view path)
{
    if (!is_valid_utf8(path))
        return to_wide_nul(path).size();
    size_t units = 0;
    for (unsigned char c : path) {
        if ((c & 0xC0) != 0x80)
            units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

} // namespace vumo::core::internal
