#include "platform/utf.h"

#include <fmt/core.h>

#include <utf8proc.h>

#include <cstdint>

namespace vumo {

namespace {

constexpr char32_t replacement = 0xFFFD;

} // namespace

namespace {

utf8proc_category_t category(char32_t c)
{
    // utf8proc answers Cn for what lies beyond the code space.
    return utf8proc_category(static_cast<utf8proc_int32_t>(c));
}

} // namespace

bool is_letter(char32_t c)
{
    switch (category(c)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
        return true;
    default:
        return false;
    }
}

bool is_number(char32_t c)
{
    auto const cat = category(c);
    return cat == UTF8PROC_CATEGORY_ND || cat == UTF8PROC_CATEGORY_NL || cat == UTF8PROC_CATEGORY_NO;
}

bool is_combining_mark(char32_t c)
{
    auto const cat = category(c);
    return cat == UTF8PROC_CATEGORY_MN || cat == UTF8PROC_CATEGORY_MC;
}

std::optional<char32_t> decode_utf8(std::string_view s, size_t& i, Surrogates surrogates)
{
    bool const allow_surrogates = surrogates == Surrogates::Allow;
    auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    uint8_t const lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int length;
    char32_t cp;
    uint8_t low = 0x80, high = 0xBF; // the range allowed for the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED && !allow_surrogates)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        ++i;
        return std::nullopt;
    }
    size_t k = i + 1;
    for (int n = 1; n < length; ++n, ++k) {
        if (k >= s.size()) {
            i = k;
            return std::nullopt;
        }
        uint8_t const b = byte(k);
        bool const ok = n == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
        if (!ok) {
            i = k;
            return std::nullopt;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i = k;
    return cp;
}

void append_utf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {

bool is_high_surrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

std::string from_utf16(std::wstring_view text, bool keep_lone_surrogates)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t const u = static_cast<char16_t>(text[i]);
        if (is_high_surrogate(u) && i + 1 < text.size() && is_low_surrogate(static_cast<char16_t>(text[i + 1]))) {
            char32_t const low = static_cast<char16_t>(text[i + 1]);
            append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
            ++i;
        } else if (is_high_surrogate(u) || is_low_surrogate(u)) {
            append_utf8(out, keep_lone_surrogates ? u : replacement);
        } else {
            append_utf8(out, u);
        }
    }
    return out;
}

} // namespace

std::wstring to_wide_nul(std::string_view text)
{
    std::wstring out;
    assign_wide(out, text);
    return out;
}

void assign_wide(std::wstring& out, std::string_view text)
{
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t const cp = decode_utf8(text, i, Surrogates::Allow).value_or(replacement);
        if (cp >= 0x10000) {
            out += static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<wchar_t>(cp);
        }
    }
}

std::string to_utf8(std::wstring_view text) { return from_utf16(text, false); }

std::string to_wtf8(std::wstring_view text) { return from_utf16(text, true); }

bool is_valid_utf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        if (!decode_utf8(text, i, Surrogates::Reject))
            return false;
    }
    return true;
}

std::string to_valid_utf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();)
        append_utf8(out, decode_utf8(bytes, i, Surrogates::Reject).value_or(replacement));
    return out;
}

void append_debug_quoted(std::string& out, std::string_view text)
{
    out.push_back('"');
    size_t i = 0;
    while (i < text.size()) {
        size_t const start = i;
        auto const c = decode_utf8(text, i, Surrogates::Allow);
        if (!c) {
            for (size_t j = start; j < i; ++j)
                out += fmt::format("\\x{:02x}", static_cast<uint8_t>(text[j]));
            continue;
        }
        switch (*c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case 0:
            out += "\\0";
            break;
        default:
            if (*c < 0x20 || *c == 0x7F || (*c >= 0xD800 && *c <= 0xDFFF))
                out += fmt::format("\\u{{{:x}}}", static_cast<uint32_t>(*c));
            else
                out.append(text.substr(start, i - start));
        }
    }
    out.push_back('"');
}

} // namespace vumo
