// Image files through WIC: pictures written as PNG come back as they were, icon files give their
// largest picture, and bytes that are no picture give an error.

#include "gui/render/wic_image.h"

#include "platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vumo::gui {
namespace {

// Premultiplied BGRA pixels whose straight form is exact in eight bits: opaque or fully clear,
// plus one half-transparent grey (128 of 255 alpha, channels 128: straight 255 after rounding).
RasterImage sample(uint32_t width, uint32_t height)
{
    RasterImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(image.stride() * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = image.pixels.data() + (size_t(y) * width + x) * 4;
            if ((x + y) % 3 == 0)
                continue; // clear
            p[0] = static_cast<uint8_t>(x * 7);
            p[1] = static_cast<uint8_t>(y * 11);
            p[2] = static_cast<uint8_t>(x + y);
            p[3] = 255;
        }
    return image;
}

std::vector<uint8_t> le16(uint16_t v) { return { uint8_t(v), uint8_t(v >> 8) }; }
std::vector<uint8_t> le32(uint32_t v) { return { uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24) }; }

// An icon file whose entries hold PNG pictures, as icon files for large sizes do.
std::vector<uint8_t> icon_file(std::vector<std::vector<uint8_t>> const& pngs, std::vector<uint32_t> const& sizes)
{
    std::vector<uint8_t> out;
    auto append = [&](std::vector<uint8_t> const& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); };
    append(le16(0));
    append(le16(1));
    append(le16(static_cast<uint16_t>(pngs.size())));
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(pngs.size());
    for (size_t i = 0; i < pngs.size(); ++i) {
        out.push_back(static_cast<uint8_t>(sizes[i] >= 256 ? 0 : sizes[i]));
        out.push_back(static_cast<uint8_t>(sizes[i] >= 256 ? 0 : sizes[i]));
        out.push_back(0);
        out.push_back(0);
        append(le16(1));
        append(le16(32));
        append(le32(static_cast<uint32_t>(pngs[i].size())));
        append(le32(offset));
        offset += static_cast<uint32_t>(pngs[i].size());
    }
    for (auto const& png : pngs)
        append(png);
    return out;
}

TEST(WicImage, PngRoundTripKeepsEveryPixel)
{
    auto const original = sample(13, 7);
    auto const png = encode_png(original);
    ASSERT_TRUE(png) << png.error().to_string();
    ASSERT_GT(png->size(), 8u);
    EXPECT_EQ(std::memcmp(png->data(), "\x89PNG", 4), 0);

    auto const decoded = decode_image(*png);
    ASSERT_TRUE(decoded) << decoded.error().to_string();
    EXPECT_EQ(decoded->width, 13u);
    EXPECT_EQ(decoded->height, 7u);
    EXPECT_EQ(decoded->pixels, original.pixels);
}

TEST(WicImage, WrittenFileReadsBack)
{
    test::TempDir dir;
    auto const path = dir.join("shot.png");
    auto const original = sample(5, 9);
    auto const written = write_png(original, path);
    ASSERT_TRUE(written) << written.error().to_string();
    auto const decoded = decode_image_file(path);
    ASSERT_TRUE(decoded) << decoded.error().to_string();
    EXPECT_EQ(decoded->pixels, original.pixels);

    auto const missing = decode_image_file(dir.join("missing.png"));
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().to_string().find("missing.png"), std::string::npos) << missing.error().to_string();
}

TEST(WicImage, IconFileGivesItsLargestPicture)
{
    auto const small = encode_png(sample(16, 16));
    auto const large = encode_png(sample(32, 32));
    ASSERT_TRUE(small && large);
    auto const ico = icon_file({ *small, *large }, { 16, 32 });
    auto const decoded = decode_image(ico);
    ASSERT_TRUE(decoded) << decoded.error().to_string();
    EXPECT_EQ(decoded->width, 32u);
    EXPECT_EQ(decoded->height, 32u);
    EXPECT_EQ(decoded->pixels, sample(32, 32).pixels);
}

TEST(WicImage, BadInputGivesErrorsNotPictures)
{
    std::string const text = "this is no picture at all, only words";
    std::vector<uint8_t> const garbage(text.begin(), text.end());
    auto png = encode_png(sample(8, 8));
    ASSERT_TRUE(png);
    std::vector<uint8_t> truncated(png->begin(), png->begin() + static_cast<ptrdiff_t>(png->size() / 2));
    RasterImage mismatched;
    mismatched.width = 4;
    mismatched.height = 4;
    mismatched.pixels.resize(10);

    EXPECT_FALSE(decode_image({}));
    EXPECT_FALSE(decode_image(garbage));
    EXPECT_FALSE(decode_image(truncated));
    EXPECT_FALSE(encode_png(mismatched));
    EXPECT_FALSE(encode_png(RasterImage {}));
}

} // namespace
} // namespace vumo::gui
