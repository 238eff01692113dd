#include "platform/os_error.h"

#include "platform/utf.h"

#include <fmt/format.h>

namespace vumo {

namespace {

// Length in bytes of the White_Space character that ends `text` (0 if it does not end in one),
// or, with `at_start`, that starts it.
size_t whitespace_length(std::string_view text, bool at_start)
{
    static constexpr std::string_view multi_byte[] = {
        "\xC2\x85",
        "\xC2\xA0",
        "\xE1\x9A\x80",
        "\xE2\x80\x80",
        "\xE2\x80\x81",
        "\xE2\x80\x82",
        "\xE2\x80\x83",
        "\xE2\x80\x84",
        "\xE2\x80\x85",
        "\xE2\x80\x86",
        "\xE2\x80\x87",
        "\xE2\x80\x88",
        "\xE2\x80\x89",
        "\xE2\x80\x8A",
        "\xE2\x80\xA8",
        "\xE2\x80\xA9",
        "\xE2\x80\xAF",
        "\xE2\x81\x9F",
        "\xE3\x80\x80",
    };
    if (text.empty())
        return 0;
    char const c = at_start ? text.front() : text.back();
    if (c == ' ' || (c >= '\t' && c <= '\r'))
        return 1;
    for (auto ws : multi_byte) {
        if (at_start ? text.starts_with(ws) : text.ends_with(ws))
            return ws.size();
    }
    return 0;
}

} // namespace

std::string_view trim_unicode_whitespace_end(std::string_view text)
{
    while (size_t n = whitespace_length(text, false))
        text.remove_suffix(n);
    return text;
}

std::string_view trim_unicode_whitespace(std::string_view text)
{
    while (size_t n = whitespace_length(text, true))
        text.remove_prefix(n);
    return trim_unicode_whitespace_end(text);
}

std::string OsError::to_string() const
{
    auto const trimmed = trim_unicode_whitespace(message);
    if (!trimmed.empty())
        return std::string(trimmed);
    return fmt::format("0x{:08x}", static_cast<uint32_t>(code));
}

std::string OsError::debug_string(Debug form) const
{
    bool const hex = form == Debug::Hex || form == Debug::MultiLineHex;
    bool const multi_line = form == Debug::MultiLine || form == Debug::MultiLineHex;
    std::string code_text = hex ? fmt::format("0x{:08x}", static_cast<uint32_t>(code)) : fmt::format("{}", code);
    std::string quoted;
    append_debug_quoted(quoted, message);
    if (multi_line)
        return fmt::format("OsError {{\n    code: {},\n    message: {},\n}}", code_text, quoted);
    return fmt::format("OsError {{ code: {}, message: {} }}", code_text, quoted);
}

std::string log_text_for_os_error(int32_t code, std::string_view message)
{
    auto const trimmed = trim_unicode_whitespace_end(message);
    if (trimmed.empty())
        return fmt::format("0x{:08X}", static_cast<uint32_t>(code));
    return fmt::format("{} (0x{:08X})", trimmed, static_cast<uint32_t>(code));
}

} // namespace vumo
