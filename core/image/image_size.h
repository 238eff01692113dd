#pragma once

// The pixel size of PNG, WebP and ISO-media camera-raw files without decoding them: each reader
// looks only at the structures that carry the size, and at embedded EXIF data for the orientation
// (which may turn the picture on its side) and the date taken. Every read is small and bounded.
// Also the small helpers the picture readers share: bounded reads from a file reader, and the
// box search of ISO media.

#include "core/fs/file_system.h"
#include "core/image/tiff_metadata.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vumo::core {

// A picture's size as displayed (after its orientation) and the day it was taken. The readers
// give none when they find no size.
struct ImageFacts {
    uint32_t width = 0; // never 0
    uint32_t height = 0; // never 0
    std::optional<DateTaken> taken;

    friend bool operator==(ImageFacts const&, ImageFacts const&) = default;
};

// min(max_length, end - offset) bytes at `offset`; none when the offset lies beyond `end`, the
// seek or the read fails, or the file is shorter than that.
std::optional<std::vector<uint8_t>> read_file_range(
    FileReader& reader, uint64_t offset, uint64_t max_length, uint64_t end);

// `head` is the file's first bytes (up to 96) whose PNG signature the caller recognised.
std::optional<ImageFacts> png_dimensions(FileReader& reader, std::span<uint8_t const> head, uint64_t file_length);
// The caller recognised "RIFF" at 0 and "WEBP" at 8.
std::optional<ImageFacts> webp_dimensions(FileReader& reader, uint64_t file_length);
// The caller recognised "ftyp" at 4: the size and date of a CMT1 box (a CR3 raw).
std::optional<ImageFacts> iso_media_dimensions(FileReader& reader, uint64_t file_length);

// The payload of the first box of this four-character type whose size fits: the type may be
// found at any byte, not only at box boundaries, as long as the four bytes before it hold a size
// of at least 8 that does not pass the end.
std::optional<std::span<uint8_t const>> find_iso_box(std::span<uint8_t const> bytes, std::string_view type);

// Width and height swapped for the orientations that turn the picture on its side (5 to 8).
PixelSize displayed_size(PixelSize stored, std::optional<uint16_t> orientation);

} // namespace vumo::core
