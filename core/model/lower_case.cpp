#include "core/model/lower_case.h"

#include "platform/utf.h"

#include <utf8proc.h>

#include <cstdint>

namespace vumo::core {

namespace {

constexpr char32_t not_a_character = 0xFFFFFFFF;

// Lossless Windows text carries surrogates; an ill-formed sequence decodes as not_a_character.
char32_t decode(std::string_view s, size_t& i)
{
    return decode_utf8(s, i, Surrogates::Allow).value_or(not_a_character);
}

constexpr char32_t capital_sigma = 0x03A3;
constexpr char32_t capital_i_with_dot = 0x0130;

char32_t simple_lower(char32_t cp)
{
    if (cp < 0x80)
        return cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
    return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp)));
}

bool is_cased(char32_t cp)
{
    if (cp == not_a_character)
        return false;
    auto const category = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
    return category == UTF8PROC_CATEGORY_LU || category == UTF8PROC_CATEGORY_LL || category == UTF8PROC_CATEGORY_LT;
}

// Characters that a word's case looks through: marks, format characters, modifiers and the
// punctuation that may stand inside a word.
bool is_case_ignorable(char32_t cp)
{
    if (cp == '\'' || cp == '.' || cp == ':' || cp == 0x00B7 || cp == 0x2018 || cp == 0x2019 || cp == 0x2024
        || cp == 0xFE52 || cp == 0xFE55 || cp == 0xFF07 || cp == 0xFF0E || cp == 0xFF1A || cp == 0x00AD)
        return true;
    if (cp == not_a_character)
        return false;
    auto const category = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
    return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_ME || category == UTF8PROC_CATEGORY_CF
        || category == UTF8PROC_CATEGORY_LM || category == UTF8PROC_CATEGORY_SK;
}

// A capital sigma ends a word when a cased letter comes before it and none after it, looking
// through case-ignorable characters on both sides.
bool is_final_sigma(std::string_view s, size_t start, size_t end)
{
    bool cased_before = false;
    for (size_t i = 0; i < start;) {
        // Walking forward keeps the decoder simple; names are short.
        char32_t const cp = decode(s, i);
        if (!is_case_ignorable(cp))
            cased_before = is_cased(cp);
    }
    if (!cased_before)
        return false;
    for (size_t i = end; i < s.size();) {
        char32_t const cp = decode(s, i);
        if (!is_case_ignorable(cp))
            return !is_cased(cp);
    }
    return true;
}

} // namespace

std::string to_lower(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t const start = i;
        char32_t const cp = decode(text, i);
        if (cp == not_a_character) {
            out.append(text.substr(start, i - start)); // not a character: kept as it is
        } else if (cp == capital_i_with_dot) {
            out += "i\xCC\x87";
        } else if (cp == capital_sigma) {
            append_utf8(out, is_final_sigma(text, start, i) ? 0x03C2 : 0x03C3);
        } else {
            append_utf8(out, simple_lower(cp));
        }
    }
    return out;
}

bool changes_under_lower(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        auto const byte = static_cast<uint8_t>(text[i]);
        if (byte < 0x80) {
            if (byte >= 'A' && byte <= 'Z')
                return true;
            ++i;
            continue;
        }
        char32_t const cp = decode(text, i);
        if (cp != not_a_character && (cp == capital_i_with_dot || simple_lower(cp) != cp))
            return true;
    }
    return false;
}

} // namespace vumo::core
