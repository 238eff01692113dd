#include "core/folder_handler/registry_access.h"

#include "platform/utf.h"

#include <fmt/format.h>

namespace vumo::core {

namespace {

constexpr std::string_view classes_prefix = "Software\\Classes\\";

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

bool is_classes_key_path(std::string_view path)
{
    if (path.size() <= classes_prefix.size())
        return false;
    for (size_t i = 0; i < classes_prefix.size(); ++i) {
        if (ascii_lower(path[i]) != ascii_lower(classes_prefix[i]))
            return false;
    }
    // The next byte must begin a character, not continue one.
    if ((static_cast<unsigned char>(path[classes_prefix.size()]) & 0xC0) == 0x80)
        return false;
    return path.find("..") == std::string_view::npos;
}

FolderHandlerError registry_failure(std::string_view step, std::string_view path, uint32_t code)
{
    return { FolderHandlerError::Kind::RegistryFailed, fmt::format("{} {}: error {}", step, path, code) };
}

std::optional<std::string> reg_value_text(RegValue const& value)
{
    constexpr uint32_t text_kind = 1; // REG_SZ
    constexpr uint32_t expandable_text_kind = 2; // REG_EXPAND_SZ
    if (value.kind != text_kind && value.kind != expandable_text_kind)
        return std::nullopt;
    std::string text;
    size_t const units = value.data.size() / 2;
    for (size_t i = 0; i < units; ++i) {
        char32_t const unit = value.data[2 * i] | char32_t(value.data[2 * i + 1]) << 8;
        // The writer's terminator, and whatever it left after it, are not part of the text.
        if (unit == 0)
            break;
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units) {
            char32_t const next = value.data[2 * i + 2] | char32_t(value.data[2 * i + 3]) << 8;
            if (next >= 0xDC00 && next < 0xE000) {
                append_utf8(text, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        append_utf8(text, unit);
    }
    return text;
}

} // namespace vumo::core
