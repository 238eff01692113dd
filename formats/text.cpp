#include "formats/text.h"

#include "platform/utf.h"

#include <string_view>

namespace vumo::formats {

namespace {

std::string_view as_text(std::span<uint8_t const> bytes)
{
    return { reinterpret_cast<char const*>(bytes.data()), bytes.size() };
}

// Where the valid UTF-8 of the bytes ends: the length when all is valid.
size_t valid_utf8_prefix(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        size_t const at = i;
        if (!decode_utf8(text, i, Surrogates::Reject))
            return at;
    }
    return text.size();
}

// Whether the only fault of the bytes is a sequence cut off at their end: the rest after the
// valid part is the beginning of one character, each byte what a valid character would have there.
bool only_cut_at_end(std::string_view text)
{
    size_t const valid = valid_utf8_prefix(text);
    if (valid == text.size())
        return false;
    std::string_view const rest = text.substr(valid);
    auto const lead = static_cast<uint8_t>(rest[0]);
    size_t needed = 0;
    uint8_t second_low = 0x80;
    uint8_t second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 3;
        if (lead == 0xE0)
            second_low = 0xA0;
        if (lead == 0xED)
            second_high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 4;
        if (lead == 0xF0)
            second_low = 0x90;
        if (lead == 0xF4)
            second_high = 0x8F;
    }
    if (needed == 0 || rest.size() >= needed)
        return false;
    for (size_t k = 1; k < rest.size(); ++k) {
        auto const byte = static_cast<uint8_t>(rest[k]);
        uint8_t const low = k == 1 ? second_low : 0x80;
        uint8_t const high = k == 1 ? second_high : 0xBF;
        if (byte < low || byte > high)
            return false;
    }
    return true;
}

} // namespace

std::string decode_utf8_lossy(std::span<uint8_t const> bytes)
{
    std::string_view text = as_text(bytes);
    if (only_cut_at_end(text))
        text = text.substr(0, valid_utf8_prefix(text));
    return to_valid_utf8(text);
}

std::string decode_utf16_lossy(std::span<uint8_t const> bytes, bool little_endian)
{
    std::string out;
    out.reserve(bytes.size());
    size_t const units = bytes.size() / 2;
    auto unit_at = [&](size_t i) -> char16_t {
        uint8_t const a = bytes[2 * i];
        uint8_t const b = bytes[2 * i + 1];
        return static_cast<char16_t>(little_endian ? a | (b << 8) : (a << 8) | b);
    };
    for (size_t i = 0; i < units; ++i) {
        char16_t const unit = unit_at(i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            char16_t const low = unit_at(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                append_utf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
                ++i;
                continue;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF)
            append_utf8(out, 0xFFFD);
        else
            append_utf8(out, unit);
    }
    return out;
}

uint32_t byte_order_mark_length(std::span<uint8_t const> bytes)
{
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return 3;
    if (bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
        return 2;
    return 0;
}

std::optional<DecodedText> decode_text_bytes(std::span<uint8_t const> bytes, LegacyDecoder const& legacy)
{
    size_t const n = bytes.size();
    if (n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return DecodedText { decode_utf8_lossy(bytes.subspan(3)), TextEncoding::Utf8 };
    if (n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        return DecodedText { decode_utf16_lossy(bytes.subspan(2), true), TextEncoding::Utf16Le };
    if (n >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
        return DecodedText { decode_utf16_lossy(bytes.subspan(2), false), TextEncoding::Utf16Be };
    if (n >= 8) {
        uint64_t const units = n / 2;
        uint64_t even_zeros = 0;
        uint64_t odd_zeros = 0;
        for (size_t i = 0; i < units; ++i) {
            even_zeros += bytes[2 * i] == 0;
            odd_zeros += bytes[2 * i + 1] == 0;
        }
        if (10 * odd_zeros >= 4 * units && 20 * even_zeros <= units)
            return DecodedText { decode_utf16_lossy(bytes, true), TextEncoding::Utf16Le };
        if (10 * even_zeros >= 4 * units && 20 * odd_zeros <= units)
            return DecodedText { decode_utf16_lossy(bytes, false), TextEncoding::Utf16Be };
    }
    for (uint8_t byte : bytes) {
        if (byte == 0)
            return std::nullopt;
    }
    std::string_view const text = as_text(bytes);
    if (is_valid_utf8(text))
        return DecodedText { std::string(text), TextEncoding::Utf8 };
    if (only_cut_at_end(text))
        return DecodedText { decode_utf8_lossy(bytes), TextEncoding::Utf8 };
    return DecodedText { legacy ? legacy(bytes) : to_valid_utf8(text), TextEncoding::Legacy };
}

} // namespace vumo::formats
