#include "platform/windows/bitmap_pixels.h"

#include <gtest/gtest.h>

#include <vector>

namespace vumo {
namespace {

TEST(BitmapPixels, PremultipliedAlphaIsUndoneAndUnusedAlphaIsOpaque)
{
    struct {
        std::vector<uint8_t> bgra;
        std::vector<uint8_t> rgba;
    } const cases[] = {
        // Most pixels carry alpha: premultiplied, undone for alpha 1 to 254.
        { { 10, 20, 30, 255, 50, 50, 100, 128, 0, 0, 0, 0 }, { 30, 20, 10, 255, 199, 99, 99, 128, 0, 0, 0, 0 } },
        // Colour without alpha wins: the alpha byte is unused, every pixel opaque.
        { { 10, 20, 30, 0, 1, 2, 3, 0, 9, 9, 9, 50 }, { 30, 20, 10, 255, 3, 2, 1, 255, 9, 9, 9, 255 } },
        // A colour above its alpha is held at 255.
        { { 0, 0, 200, 100 }, { 255, 0, 0, 100 } },
        // A transparent black picture (the shell's stand-in) is taken as opaque black.
        { { 0, 0, 0, 0 }, { 0, 0, 0, 255 } },
    };
    for (auto const& c : cases) {
        uint32_t const width = static_cast<uint32_t>(c.bgra.size() / 4);
        auto const picture = rgba_from_bgra(c.bgra, width, 1);
        EXPECT_EQ(picture.width, width);
        EXPECT_EQ(picture.rgba, c.rgba);
    }
    EXPECT_FALSE(hbitmap_to_rgba(nullptr));
}

} // namespace
} // namespace vumo
