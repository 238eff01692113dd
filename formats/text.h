#pragma once

// The encoding of a text file and what its bytes say. A file head (the callers pass at most its
// first 64 KiB) is UTF-8 with or without its byte-order mark, UTF-16 in either byte order with or
// without its mark, text in the system's legacy code page, or binary. This never decodes a legacy
// code page itself: it decides when the caller's legacy decoder is to be used and hands it the
// bytes.
//
// Pure functions: any thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace vumo::formats {

enum class TextEncoding : uint8_t {
    Utf8 = 0,
    Utf16Le = 1,
    Utf16Be = 2,
    Legacy = 3, // decoded by the caller's legacy decoder
};

struct DecodedText {
    std::string text;
    TextEncoding encoding = TextEncoding::Utf8;

    friend bool operator==(DecodedText const&, DecodedText const&) = default;
};

// Turns bytes of the legacy code page into UTF-8 text; it takes any bytes.
using LegacyDecoder = std::function<std::string(std::span<uint8_t const>)>;

// None when the bytes are binary.
std::optional<DecodedText> decode_text_bytes(std::span<uint8_t const> bytes, LegacyDecoder const& legacy);

// Malformed sequences become U+FFFD, except that an incomplete sequence at the very end is dropped
// when it is the only fault.
std::string decode_utf8_lossy(std::span<uint8_t const> bytes);
// A trailing odd byte is ignored; unpaired surrogates become U+FFFD.
std::string decode_utf16_lossy(std::span<uint8_t const> bytes, bool little_endian);

// The length of the byte-order mark the bytes begin with (3 for UTF-8, 2 for UTF-16), else 0.
uint32_t byte_order_mark_length(std::span<uint8_t const> bytes);

} // namespace vumo::formats
