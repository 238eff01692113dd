#pragma once

// Conversions between UTF-8 and UTF-16. Wide strings hold UTF-16 code units, one per wchar_t,
// as Windows calls take them (this header needs no Windows header, so the code that uses it can
// also be built elsewhere).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vumo {

// UTF-8 (or WTF-8, the lossless form of Windows text that may hold lone surrogates) to UTF-16.
// Lone surrogates encoded in the input stay single units; bytes that are not UTF-8 become
// U+FFFD. The result is NUL-terminated like every std::wstring, ready for a Windows call that
// takes a NUL-terminated wide string. Embedded NULs are not looked for. Never fails.
std::wstring to_wide_nul(std::string_view text);
// The same into `out`, replacing what it held: a caller converting many texts keeps one buffer.
void assign_wide(std::wstring& out, std::string_view text);

// UTF-16 to UTF-8 for display and storage: unpaired surrogates become U+FFFD.
std::string to_utf8(std::wstring_view text);

// UTF-16 to WTF-8: like to_utf8, but an unpaired surrogate is kept (encoded as its own three
// bytes) so that to_wide_nul gives back the very same units. For paths that must stay exact.
std::string to_wtf8(std::wstring_view text);

// True when the bytes are well-formed UTF-8 (no surrogates, no overlong forms).
bool is_valid_utf8(std::string_view text);

// Replaces every ill-formed sequence of the bytes with U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// Surrogate code points (the three-byte forms of U+D800..U+DFFF) are what WTF-8 adds to UTF-8.
enum class Surrogates : uint8_t { Reject, Allow };

// Decodes the code point that begins at byte `i` and moves `i` past it. An ill-formed sequence
// gives none and moves `i` past its longest prefix that could begin a character (at least one
// byte), so a caller that keeps or replaces those bytes treats each bad sequence once.
std::optional<char32_t> decode_utf8(std::string_view text, size_t& i, Surrogates surrogates);

// The value of a hexadecimal digit of either case; -1 for any other character.
constexpr int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Whether two texts are equal when the ASCII letters of each are taken without their case: for
// names that formats and the system define in ASCII (HTML tags, file systems' short names).
constexpr bool equal_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char const x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        char const y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y)
            return false;
    }
    return true;
}

// Whether the character has Unicode's White_Space property.
constexpr bool is_white_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Whether the character is a letter (general categories Lu, Ll, Lt, Lm, Lo).
bool is_letter(char32_t c);
// Whether the character is a number (Nd, Nl, No).
bool is_number(char32_t c);
// Whether the character is a combining mark that takes room or none (Mc, Mn): vowel signs and
// accents.
bool is_combining_mark(char32_t c);

// Appends a code point's UTF-8 form (its WTF-8 form for a surrogate).
void append_utf8(std::string& out, char32_t code_point);

// Appends the text in double quotes for logs and debug output: quotes, backslashes, line breaks,
// tabs and NUL escaped, other control characters and lone surrogates as \u{hex}, and the bytes of
// ill-formed UTF-8 as \xHH each.
void append_debug_quoted(std::string& out, std::string_view text);

} // namespace vumo
