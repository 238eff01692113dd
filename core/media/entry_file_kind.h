#pragma once

// The file kind of an item, looked at more closely where its extension alone can mislead: a
// ".ts" file is a TypeScript source as often as an MPEG transport stream, so its first bytes
// decide. Any thread; it reads through the item's file system and never fails.

#include "core/fs/file_system.h"
#include "core/model/entry.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace vumo::core {

struct ItemRecord {
    std::string_view path;
    FileKind kind = FileKind::Other; // what the extension gives
    uint64_t size = 0;
    std::optional<FileTime> modified;
};

// For a file named "*.ts" (any letter case) of at least 377 bytes: video when bytes 0, 188 and
// 376 are all the transport stream's sync byte 0x47, else the extension's kind. A read failure
// gives the extension's kind.
FileKind entry_file_kind(FileSystem const& file_system, ItemRecord const& item);

// The extension of a path's name as the thumbnail jobs take it: the text after the last dot that
// is not the name's first character, ASCII letters lowered; none when there is none or it is not
// UTF-8.
std::optional<std::string> thumbnail_extension(std::string_view path);

} // namespace vumo::core
