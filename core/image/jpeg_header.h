#pragma once

// The walk over the segments of a JPEG stream in a file, up to its frame header: the picture's
// stored size, its frame code and components, and the facts of its first Exif segment. It reads a
// few bytes per segment through the reader, never past `end`, and gives up after 128 segment
// codes without a frame header. Any thread; one reader per call.

#include "core/fs/file_system.h"
#include "core/image/tiff_metadata.h"

#include <cstdint>
#include <optional>

namespace vumo::core {

struct JpegHeader {
    std::optional<TiffMetadata> tiff; // the first Exif APP1 segment that holds a TIFF block
    uint32_t width = 0; // from the frame header
    uint32_t height = 0;
    uint8_t frame_code = 0; // 0xC0, 0xC1, 0xC2, ...
    uint8_t components = 0;
};

// `start` is the offset of the stream's FF D8 in the file; `end` the offset no read may pass.
std::optional<JpegHeader> read_jpeg_header(FileReader& reader, uint64_t start, uint64_t end);

} // namespace vumo::core
