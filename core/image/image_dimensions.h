#pragma once

// The pixel size of a picture file as displayed, and the day it was taken, for the details view's
// Dimensions and date-taken columns: read from as little of the file as possible (the first 96
// bytes decide the format; then a JPEG's segment headers, a few chunks, or at most 256 KiB of a
// TIFF) and kept in the thumbnail caches as a 13-byte record under the file's key with the size
// 4294967295, so a file is read once per size and modification time.
//
// Worker threads, several at once; no failure: anything that goes wrong gives none, which is
// cached like any answer.

#include "core/fs/file_system.h"
#include "core/image/image_size.h"
#include "core/media/thumb_caches.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vumo::core {

// None when no size was found.
std::optional<ImageFacts> image_dimensions(FileSystem const& file_system, std::string_view path,
    std::optional<FileTime> modified, uint64_t file_size, ThumbCaches& caches = thumb_caches());

// The same read from an open file, without the caches: the first 96 bytes pick the reader.
std::optional<ImageFacts> read_image_dimensions(FileReader& reader);

// The size in the header of a BMP file.
std::optional<PixelSize> bmp_dimensions(std::span<uint8_t const> head);

// The cached record: version 1, width, height, year, month, day (little-endian).
std::vector<uint8_t> encode_dimensions_record(std::optional<ImageFacts> const& facts);
std::optional<ImageFacts> decode_dimensions_record(std::span<uint8_t const> record);

} // namespace vumo::core
