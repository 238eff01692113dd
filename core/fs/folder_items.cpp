#include "core/fs/folder_items.h"

#include "platform/os_error.h"
#include "platform/utf.h"

#include <string>
#include <string_view>

namespace vumo::core {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

std::string decode_ini(std::span<uint8_t const> bytes)
{
    bool const little = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    bool const big = bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
    if (!little && !big)
        return to_valid_utf8(std::string_view(reinterpret_cast<char const*>(bytes.data()), bytes.size()));
    std::wstring units;
    units.reserve(bytes.size() / 2);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        auto const low = little ? bytes[i] : bytes[i + 1];
        auto const high = little ? bytes[i + 1] : bytes[i];
        units.push_back(static_cast<wchar_t>(low | (high << 8)));
    }
    // A dangling last byte is no character: it counts as an invalid sequence.
    if (bytes.size() % 2 != 0)
        units.push_back(L'\xFFFD');
    return to_utf8(units);
}

std::string_view trim_line(std::string_view line)
{
    for (;;) {
        auto const trimmed = trim_unicode_whitespace(line);
        if (!trimmed.starts_with(byte_order_mark))
            return trimmed;
        line = trimmed.substr(byte_order_mark.size());
    }
}

bool equals_ascii_case_blind(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

bool is_folder_shortcut_ini(std::span<uint8_t const> bytes)
{
    static constexpr std::string_view folder_shortcut_class = "{0AFACED1-E828-11D1-9187-B532F1E9575D}";
    auto const text = decode_ini(bytes);
    std::string_view rest = text;
    bool in_class_info = false;
    while (!rest.empty()) {
        auto const end = rest.find('\n');
        auto const line = trim_line(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty() || line.starts_with('#') || line.starts_with(';'))
            continue;
        if (line.starts_with('[') && line.ends_with(']') && line.size() >= 2) {
            auto const name = trim_unicode_whitespace(line.substr(1, line.size() - 2));
            in_class_info = equals_ascii_case_blind(name, ".ShellClassInfo");
            continue;
        }
        if (!in_class_info)
            continue;
        auto const equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        if (!equals_ascii_case_blind(trim_unicode_whitespace(line.substr(0, equals)), "CLSID2"))
            continue;
        return equals_ascii_case_blind(trim_unicode_whitespace(line.substr(equals + 1)), folder_shortcut_class);
    }
    return false;
}

} // namespace vumo::core
