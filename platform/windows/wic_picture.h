#pragma once

// Pictures decoded by the Windows Imaging Component: the one system decoder of the program, for
// the formats it has no decoder of its own for (PNG, GIF, TIFF, BMP, ICO, and whatever a renderer
// hands back). The first frame of a picture is opened from bytes in memory; its facts are read
// before any pixel is decoded, and the pixels come out as 8-bit RGBA, optionally scaled down on
// the way (Fant interpolation, an area average) so that a large picture is never held whole.
//
// Each call enters COM for itself when the thread has not. Any thread; a WicPicture belongs to
// the thread that opened it.

#include "platform/error.h"
#include "platform/rgba_picture.h"

#include <cstdint>
#include <memory>
#include <span>

namespace vumo {

struct WicPictureFacts {
    uint32_t width = 0;
    uint32_t height = 0;
    // Bytes a pixel takes once decoded in its own type (an indexed picture counts as RGBA).
    uint32_t bytes_per_pixel = 4;
};

class WicPicture {
public:
    // The bytes must outlive the picture.
    static Result<WicPicture> open(std::span<uint8_t const> bytes);

    WicPicture(WicPicture&&) noexcept;
    WicPicture& operator=(WicPicture&&) noexcept;
    ~WicPicture();

    WicPictureFacts const& facts() const;
    // The whole frame, or the frame scaled to exactly width × height.
    Result<RgbaPicture> decode(uint32_t width, uint32_t height);

    struct Impl;

private:
    explicit WicPicture(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// The whole first frame of an encoded picture, its format told by its content.
Result<RgbaPicture> decode_picture_rgba(std::span<uint8_t const> bytes);

} // namespace vumo
