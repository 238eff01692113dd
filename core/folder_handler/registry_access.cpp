#include "core/folder_handler/registry_access.h"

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

} // namespace vumo::core
