#include "core/media/entry_file_kind.h"

#include "platform/utf.h"

namespace vumo::core {

std::optional<std::string> thumbnail_extension(std::string_view path)
{
    size_t const slash = path.find_last_of("\\/");
    std::string_view const name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t const dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    std::string extension(name.substr(dot + 1));
    if (!is_valid_utf8(extension))
        return std::nullopt;
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

FileKind entry_file_kind(FileSystem const& file_system, ItemRecord const& item)
{
    auto const extension = thumbnail_extension(item.path);
    if (!extension || *extension != "ts" || item.size < 377)
        return item.kind;
    auto const head = file_system.read_head(item.path, 377);
    if (!head || head->size() < 377)
        return item.kind;
    if ((*head)[0] == 0x47 && (*head)[188] == 0x47 && (*head)[376] == 0x47)
        return FileKind::Video;
    return item.kind;
}

} // namespace vumo::core
