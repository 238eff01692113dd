#include "gui/ime/utf16_offsets.h"

#include "platform/utf.h"

namespace vumo::gui {

namespace {

// Walks the characters of `text` from the start while `go_on(bytes, units)` says so, with the
// bytes and units walked so far; gives the totals where it stopped.
template<class F> std::pair<size_t, uint32_t> walk(std::string_view text, F&& go_on)
{
    size_t bytes = 0;
    uint32_t units = 0;
    while (bytes < text.size() && go_on(bytes, units)) {
        size_t next = bytes;
        auto const code_point = decode_utf8(text, next, Surrogates::Allow);
        units += code_point && *code_point > 0xFFFF ? 2 : 1;
        bytes = next;
    }
    return { bytes, units };
}

} // namespace

size_t utf8_offset_from_utf16(std::string_view text, uint32_t offset16)
{
    return walk(text, [&](size_t, uint32_t units) { return units < offset16; }).first;
}

uint32_t utf16_offset_from_utf8(std::string_view text, size_t offset)
{
    return walk(text, [&](size_t bytes, uint32_t) { return bytes < offset; }).second;
}

uint32_t utf16_length(std::string_view text)
{
    return walk(text, [](size_t, uint32_t) { return true; }).second;
}

ByteRange byte_range_from_utf16(std::string_view text, Utf16Range range)
{
    return { utf8_offset_from_utf16(text, range.start), utf8_offset_from_utf16(text, range.end) };
}

Utf16Range utf16_range_from_bytes(std::string_view text, ByteRange range)
{
    return { utf16_offset_from_utf8(text, range.start), utf16_offset_from_utf8(text, range.end) };
}

} // namespace vumo::gui
