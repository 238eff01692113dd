#include "platform/windows/bitmap_pixels.h"

#include <algorithm>

namespace vumo {

RgbaPicture rgba_from_bgra(std::span<uint8_t const> bgra, uint32_t width, uint32_t height)
{
    size_t const count = size_t { width } * height;
    size_t with_alpha = 0;
    size_t colour_without_alpha = 0;
    for (size_t i = 0; i < count; ++i) {
        uint8_t const* p = &bgra[i * 4];
        if (p[3] != 0)
            ++with_alpha;
        else if (p[0] != 0 || p[1] != 0 || p[2] != 0)
            ++colour_without_alpha;
    }
    bool const premultiplied = with_alpha > colour_without_alpha;
    RgbaPicture picture { std::vector<uint8_t>(count * 4), width, height };
    for (size_t i = 0; i < count; ++i) {
        uint8_t const* p = &bgra[i * 4];
        uint8_t* out = &picture.rgba[i * 4];
        uint8_t const alpha = premultiplied ? p[3] : 255;
        uint8_t colour[3] = { p[2], p[1], p[0] };
        if (premultiplied && alpha > 0 && alpha < 255) {
            for (auto& c : colour)
                c = static_cast<uint8_t>(std::min<unsigned>(255, unsigned { c } * 255 / alpha));
        }
        out[0] = colour[0];
        out[1] = colour[1];
        out[2] = colour[2];
        out[3] = alpha;
    }
    return picture;
}

} // namespace vumo
