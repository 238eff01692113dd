#pragma once

// Thumbnails are kept and passed around as whole image files, not raw pixels: the memory and disk
// caches hold one file per thumbnail, and the thumbnail host sends its pictures as such a file.
// A picture with any pixel that is not fully opaque becomes a lossless WebP (alpha and the colour
// under transparent pixels kept exactly); an opaque one a baseline JPEG of quality 90 without
// chroma subsampling. The file's own signature tells which.
//
// Pure functions: any thread, many at once.

#include "platform/rgba_picture.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vumo::core {

// None when the encoder refuses the picture (an empty one; sides beyond 16,383 with transparency,
// 65,535 without).
std::optional<std::vector<uint8_t>> encode_thumbnail(RgbaPicture const& picture);

// Any picture file the program's decoders read, told by its signature; none when it does not
// decode.
std::optional<RgbaPicture> decode_thumbnail(std::span<uint8_t const> bytes);

} // namespace vumo::core
