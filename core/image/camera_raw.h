#pragma once

// Camera raw files are not developed: the program shows the JPEG preview the camera embedded,
// the largest usable one of a Fujifilm RAF, of an ISO-media raw (a PRVW box, with its metadata in
// CMT1 and CMT2 boxes) or of a TIFF-based raw. Only the first MiB of the file is read to find the
// previews and the metadata, plus a short walk over each candidate's segments and the bytes of
// the chosen JPEG (at most 32 MiB).
//
// Also the small helpers that the readers of embedded document previews use (Photoshop thumbnail
// resources, picture signatures, percent-encoded names).
//
// Any thread; no state between calls.

#include "core/fs/file_system.h"
#include "core/image/picture_loader.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::core {

// The preview decoded to fit `longest_side`, turned by the raw's orientation, with the raw's
// summary (else the JPEG's own) and the full raw size as displayed (else the preview's). None on
// any failure.
std::optional<LoadedPicture> read_camera_raw_preview(
    FileSystem const& file_system, std::string_view path, uint32_t longest_side);

// The same, over an open reader of a file of the given length.
std::optional<LoadedPicture> read_camera_raw_preview_from(FileReader& reader, uint64_t length, uint32_t longest_side);

// The JPEG of a Photoshop thumbnail resource (1036 or 1033): its 28-byte header names JPEG.
std::optional<std::vector<uint8_t>> thumbnail_resource_jpeg(std::span<uint8_t const> bytes);
// JPEG, PNG, GIF or WebP by their signatures.
bool is_picture_data(std::span<uint8_t const> bytes);
// "%" and two hexadecimal digits become that byte; the result read as UTF-8, U+FFFD for what is not.
std::string percent_decode(std::string_view text);

} // namespace vumo::core
