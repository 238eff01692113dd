#pragma once

// What a file is by its extension, and the system folders that walks leave out. Pure functions
// over texts the caller has already folded to lower case; they allocate nothing and are called
// from any thread, once per item of walks over millions of names.

#include <cstdint>
#include <string_view>

namespace vumo::core {

enum class FileKind : uint8_t {
    NoKind = 0, // never given for an extension; folders and links to folders take it
    Image = 1,
    Video = 2,
    Audio = 3,
    Archive = 4,
    Code = 5,
    PlainText = 6,
    Pdf = 7,
    WordProcessing = 8,
    Spreadsheet = 9,
    Presentation = 10,
    Program = 11,
    Shortcut = 12,
    Font = 13,
    DiskImage = 14,
    Other = 15,
};

// The size classes a folder's bytes are counted in: 0 code and build, 1 video, 2 images,
// 3 documents, 4 audio, 5 archives, 6 other.
using IndexClass = uint8_t;

// The extension is the text after a name's last dot, in lower case; anything else (upper case,
// the empty text) is Other.
FileKind file_kind_for_extension(std::string_view extension);
IndexClass extension_index_class(std::string_view extension);
bool is_raw_camera_extension(std::string_view extension);

// Recycle bins, snapshots, thumbnail stores and system metadata folders; `name` is one path
// component in lower case.
bool is_skipped_system_name(std::string_view name);

} // namespace vumo::core
