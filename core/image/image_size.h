#pragma once

// The pixel size of PNG, WebP and ISO-media camera-raw files without decoding them: each reader
// looks only at the structures that carry the size, and at embedded EXIF data for the orientation
// (which may turn the picture on its side) and the date taken. Every read is small and bounded.

#include "core/image/tiff_metadata.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vumo::core {

// The open file as the caller hands it over.
class SeekableReader {
public:
    virtual ~SeekableReader() = default;
    virtual bool seek(uint64_t offset) = 0;
    // Fills the whole buffer or fails.
    virtual bool read_exact(std::span<uint8_t> buffer) = 0;
};

struct ImageFacts {
    uint32_t width = 0; // never 0
    uint32_t height = 0; // never 0
    std::optional<DateTaken> taken;

    friend bool operator==(ImageFacts const&, ImageFacts const&) = default;
};

// min(max_length, file_length - offset) bytes at `offset`; none past the end or when the seek or
// the read fails.
std::optional<std::vector<uint8_t>> read_file_range(
    SeekableReader& reader, uint64_t offset, uint64_t max_length, uint64_t file_length);

// `header` is the file's first bytes (up to 96) whose PNG signature the caller recognised.
std::optional<ImageFacts> png_image_size(SeekableReader& reader, std::span<uint8_t const> header, uint64_t file_length);
// The caller recognised "RIFF" at 0 and "WEBP" at 8.
std::optional<ImageFacts> webp_image_size(SeekableReader& reader, uint64_t file_length);
// The caller recognised "ftyp" at 4.
std::optional<ImageFacts> cr3_image_size(SeekableReader& reader, uint64_t file_length);

std::optional<TiffMetadata> tiff_metadata_of_buffer(std::vector<uint8_t> bytes);

} // namespace vumo::core
