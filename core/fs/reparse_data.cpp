#include "core/fs/reparse_data.h"

#include "platform/utf.h"

#include <string_view>

namespace vumo::core {

namespace {

uint32_t read_u16(std::span<uint8_t const> bytes, size_t at) { return bytes[at] | (bytes[at + 1] << 8); }

uint32_t read_u32(std::span<uint8_t const> bytes, size_t at)
{
    return read_u16(bytes, at) | (static_cast<uint32_t>(read_u16(bytes, at + 2)) << 16);
}

IoError malformed() { return IoError::from_kind(IoErrorKind::InvalidInput, "malformed reparse data"); }

} // namespace

IoResult<LinkReparseData> parse_link_reparse_data(std::span<uint8_t const> bytes)
{
    // Header: tag (4), data length (2), reserved (2); then the tag's own fields.
    if (bytes.size() < 8)
        return malformed();
    LinkReparseData data;
    data.tag = read_u32(bytes, 0);
    size_t path_buffer;
    if (data.tag == reparse_tag_symlink)
        path_buffer = 20; // four name offsets and lengths (8), then flags (4)
    else if (data.tag == reparse_tag_mount_point)
        path_buffer = 16; // four name offsets and lengths (8)
    else
        return IoError::from_kind(IoErrorKind::Uncategorized, "Unsupported reparse point type");
    size_t const end = std::min(bytes.size(), 8 + static_cast<size_t>(read_u16(bytes, 4)));
    if (end < path_buffer)
        return malformed();
    size_t const offset = read_u16(bytes, 8);
    size_t const length = read_u16(bytes, 10);
    if (length % 2 != 0 || path_buffer + offset + length > end)
        return malformed();
    if (data.tag == reparse_tag_symlink)
        data.relative = (read_u32(bytes, 16) & 1) != 0;
    std::wstring name(length / 2, L'\0');
    for (size_t i = 0; i < name.size(); ++i)
        name[i] = static_cast<wchar_t>(read_u16(bytes, path_buffer + offset + 2 * i));
    data.substitute = to_wtf8(name);
    return data;
}

} // namespace vumo::core
