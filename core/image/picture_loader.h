#pragma once

// Picture files, already read into memory, turned into upright 8-bit RGBA pictures that fit a
// longest side, with their own EXIF summary and their full size as displayed.
//
// Accepted formats go by their signature alone: PNG, JPEG, GIF, WebP, TIFF, BMP and ICO; anything
// else is refused. JPEG and WebP are decoded by the program's own libraries, the others by the
// system's. A JPEG larger than the longest side is decoded straight at 1/2, 1/4 or 1/8 of its
// size whenever that still reaches the size asked for. Memory is bounded twice: no decoded
// picture above 512 MiB, and only one above 24 MiB decoded at a time in the process.
//
// Any thread, many at once; no state is kept between calls.

#include "core/image/tiff_metadata.h"
#include "platform/error.h"
#include "platform/rgba_picture.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vumo::core {

struct LoadedPicture {
    RgbaPicture picture; // fits the longest side asked for, orientation applied
    std::optional<ExifSummary> exif;
    uint32_t width = 0; // full size as displayed
    uint32_t height = 0;
};

enum class PictureErrorKind : uint8_t {
    Format, // no accepted signature, or the decoder cannot be set up
    Decode, // decoding the pixels failed
    TooLarge, // the decoded picture would take more than 512 MiB
};

// Callers branch on the kind, and on whether a decoder's resource limit was hit: such a picture
// may still get a thumbnail from the system's thumbnail handlers.
struct PictureError {
    PictureErrorKind kind = PictureErrorKind::Format;
    std::string detail; // the decoder's words
    bool resource_limit = false;
    uint64_t size = 0; // TooLarge: the decoded size in bytes

    std::string to_string() const;
};

enum class PictureFormat : uint8_t { Png, Jpeg, Gif, WebP, Tiff, Bmp, Ico };

inline constexpr uint64_t max_decoded_picture = 536'870'912;
inline constexpr uint64_t big_picture = 25'165'824;

// The format its first bytes (at most 16) give.
std::optional<PictureFormat> picture_format(std::span<uint8_t const> bytes);

// `orientation` is one the caller knows (a camera raw's), used when the picture's own metadata
// gives no turn or flip.
[[nodiscard]] Result<LoadedPicture, PictureError> load_picture(
    std::span<uint8_t const> bytes, uint32_t longest_side, std::optional<uint16_t> orientation = std::nullopt);

// The picture alone, for thumbnails.
[[nodiscard]] Result<RgbaPicture, PictureError> decode_picture_thumbnail(
    std::span<uint8_t const> bytes, uint32_t longest_side);

// The size that fits width × height into side × side, keeping the proportions: each side
// rounded, at least 1.
PixelSize fit_within(uint32_t width, uint32_t height, uint32_t side);

// Transforms of the EXIF orientations, on RGBA pictures.
RgbaPicture apply_orientation(RgbaPicture picture, uint16_t orientation);

} // namespace vumo::core
