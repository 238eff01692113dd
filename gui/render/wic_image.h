#pragma once

// Image files through the Windows Imaging Component: PNG, JPEG, ICO (and what else the system
// decodes) read into premultiplied BGRA, and pictures written out as PNG (screenshots of test
// windows, the pixels of a failed pixel test).
//
// Any thread; COM is started for the call when the thread has not started it.

#include "gui/render/image.h"
#include "platform/error.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vumo::gui {

// The largest picture decoded, in pixels: 64 Mi, 256 MiB of pixels. Larger ones are refused
// rather than risking the memory of the whole program on one file.
inline constexpr uint64_t max_decoded_pixels = uint64_t(1) << 26;

// The first frame of a file, or for an icon file the largest of its images.
Result<RasterImage> decode_image(std::span<uint8_t const> bytes);
Result<RasterImage> decode_image_file(std::string_view utf8_path);

Result<std::vector<uint8_t>> encode_png(RasterImage const& image);
// Replaces the file at the path.
Result<void> write_png(RasterImage const& image, std::string_view utf8_path);

} // namespace vumo::gui
