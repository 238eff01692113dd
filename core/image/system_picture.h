#pragma once

// The system's picture decoder, for the accepted formats the program has no decoder of its own
// for (PNG, GIF, TIFF, BMP, ICO): the first frame's facts before any pixel is decoded, then the
// pixels as RGBA, scaled down on the way when asked. On Windows this is the Windows Imaging
// Component.

#include "platform/error.h"
#include "platform/rgba_picture.h"

#include <cstdint>
#include <memory>
#include <span>

namespace vumo::core {

struct SystemPictureFacts {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bytes_per_pixel = 4; // of the decoded picture in its own pixel type
};

class SystemPicture {
public:
    virtual ~SystemPicture() = default;
    virtual SystemPictureFacts facts() const = 0;
    // The whole picture, or scaled to exactly width × height.
    virtual Result<RgbaPicture> decode(uint32_t width, uint32_t height) = 0;
};

// The bytes must outlive the picture.
Result<std::unique_ptr<SystemPicture>> open_system_picture(std::span<uint8_t const> bytes);

} // namespace vumo::core
