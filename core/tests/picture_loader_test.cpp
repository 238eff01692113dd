#include "core/image/picture_loader.h"

#include "core/image/jpeg_codec.h"
#include "core/image/thumbnail_codec.h"
#include "core/tests/media_fixtures.h"
#include "core/tests/tiff_builder.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <cstring>

namespace vumo::core {
namespace {

using test::media_fixture;
using Bytes = std::vector<uint8_t>;

// An opaque JPEG of a flat colour made here, with an Exif block (orientation only) when given.
Bytes jpeg_of(uint32_t width, uint32_t height, std::optional<uint16_t> orientation = std::nullopt)
{
    std::vector<uint8_t> rgb(size_t { width } * height * 3, 90);
    auto jpeg = encode_jpeg(rgb, width, height, 50);
    EXPECT_TRUE(jpeg);
    if (!jpeg || !orientation)
        return jpeg.value_or(Bytes {});
    test::TiffBuilder b;
    b.directory({ b.shorts(274, { *orientation }) });
    Bytes const payload = test::exif_segment(b.build());
    Bytes segment { 0xFF, 0xE1, uint8_t((payload.size() + 2) >> 8), uint8_t(payload.size() + 2) };
    segment.insert(segment.end(), payload.begin(), payload.end());
    jpeg->insert(jpeg->begin() + 2, segment.begin(), segment.end());
    return *jpeg;
}

uint32_t pixel(RgbaPicture const& picture, uint32_t x, uint32_t y)
{
    uint32_t value;
    std::memcpy(&value, &picture.rgba[(size_t { y } * picture.width + x) * 4], 4);
    return value;
}

TEST(PictureLoader, ReadsEveryAcceptedFormat)
{
    struct {
        std::string_view file;
        uint32_t width, height; // as displayed
        int alpha; // of the first pixel; -1 not checked
    } const cases[] = {
        { "photo.jpg", 64, 48, 255 },
        { "turned-6.jpg", 48, 64, 255 },
        { "cmyk.jpg", 40, 30, 255 },
        { "gray16.png", 20, 10, 255 },
        { "alpha.png", 8, 8, 128 },
        { "turned-8.png", 30, 40, 255 },
        { "two-frames.gif", 10, 10, 255 },
        { "small.tif", 12, 8, 255 },
        { "small.bmp", 10, 6, 255 },
        { "small.ico", 16, 16, 255 },
        { "lossy.webp", 30, 20, 255 },
        { "alpha.webp", 30, 20, 64 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.file);
        auto const loaded = load_picture(media_fixture(c.file), 1600);
        ASSERT_TRUE(loaded) << loaded.error().to_string();
        EXPECT_EQ(loaded->width, c.width);
        EXPECT_EQ(loaded->height, c.height);
        EXPECT_EQ(loaded->picture.width, c.width);
        EXPECT_EQ(loaded->picture.height, c.height);
        ASSERT_EQ(loaded->picture.rgba.size(), size_t { c.width } * c.height * 4);
        if (c.alpha >= 0) {
            EXPECT_NEAR(loaded->picture.rgba[3], c.alpha, 1);
        }
    }
    // Gray stays gray: red, green and blue alike.
    auto const gray = load_picture(media_fixture("gray16.png"), 1600);
    ASSERT_TRUE(gray);
    auto const* last = &gray->picture.rgba[gray->picture.rgba.size() - 4];
    EXPECT_EQ(last[0], last[1]);
    EXPECT_EQ(last[1], last[2]);
    EXPECT_GT(last[0], 200);
}

TEST(PictureLoader, TheOwnExifSummary)
{
    auto const loaded = load_picture(media_fixture("photo.jpg"), 100);
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(loaded->exif);
    EXPECT_EQ(loaded->exif->camera, "Maker M1");
    EXPECT_EQ(loaded->exif->lens, "50mm F1.8");
    EXPECT_EQ(loaded->exif->taken, "2023-07-04 18:30");
    EXPECT_EQ(loaded->exif->exposure, "1/250 s \u00B7 f/2.8 \u00B7 ISO 100 \u00B7 50 mm");
    EXPECT_FALSE(load_picture(media_fixture("small.bmp"), 100)->exif);
}

TEST(PictureLoader, RefusesWhatItDoesNotShow)
{
    Bytes const qoi { 'q', 'o', 'i', 'f', 0, 0, 0, 4, 0, 0, 0, 4, 4, 0, 0, 0 };
    Bytes const avif { 0, 0, 0, 0x20, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f', 0, 0, 0, 0 };
    Bytes const text { 'h', 'e', 'l', 'l', 'o' };
    for (Bytes const& bytes : { qoi, avif, text, Bytes {} }) {
        auto const loaded = load_picture(bytes, 100);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().kind, PictureErrorKind::Format);
    }
    // A truncated JPEG: its headers read, its pixels do not.
    Bytes const jpeg = media_fixture("photo.jpg");
    auto const cut = load_picture(std::span(jpeg).first(jpeg.size() / 4), 100);
    ASSERT_FALSE(cut);
}

TEST(PictureLoader, ASizeAbove512MiBIsTooLarge)
{
    // A PNG of 15000 × 10000 RGBA: refused before a pixel is decoded.
    Bytes const png = test::png_declaring(15000, 10000);
    auto const loaded = load_picture(png, 256);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().kind, PictureErrorKind::TooLarge) << loaded.error().to_string();
    EXPECT_EQ(loaded.error().size, 600'000'000u);
}

TEST(PictureLoader, LargeJpegsAreDecodedAtAFraction)
{
    struct {
        uint32_t width, height, side;
        uint32_t out_width, out_height;
    } const cases[] = {
        { 6000, 4000, 1600, 1600, 1067 },
        { 6000, 4000, 320, 320, 213 },
        { 1, 5000, 100, 1, 100 },
        { 800, 600, 1600, 800, 600 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(fmt::format("{} x {} at {}", c.width, c.height, c.side));
        auto const loaded = load_picture(jpeg_of(c.width, c.height), c.side);
        ASSERT_TRUE(loaded) << loaded.error().to_string();
        EXPECT_EQ(loaded->picture.width, c.out_width);
        EXPECT_EQ(loaded->picture.height, c.out_height);
        EXPECT_EQ(loaded->width, c.width);
        EXPECT_EQ(loaded->height, c.height);
        EXPECT_EQ(loaded->picture.rgba[3], 255);
        EXPECT_NEAR(loaded->picture.rgba[0], 90, 3);
    }
}

TEST(PictureLoader, OrientationOwnFirstThenTheCallers)
{
    struct {
        std::optional<uint16_t> own;
        std::optional<uint16_t> caller;
        bool turned;
    } const cases[] = {
        { 6, std::nullopt, true },
        { 1, 8, true },
        { 3, 8, false },
        { std::nullopt, 5, true },
        { std::nullopt, 0, false },
        { std::nullopt, 9, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(fmt::format("own {} caller {}", c.own.value_or(0), c.caller.value_or(0)));
        auto const loaded = load_picture(jpeg_of(40, 20, c.own), 100, c.caller);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->width, c.turned ? 20u : 40u);
        EXPECT_EQ(loaded->picture.width, c.turned ? 20u : 40u);
    }
}

TEST(PictureLoader, OrientationTransforms)
{
    // A 3 × 2 picture whose pixels are numbered; where each stored pixel goes.
    RgbaPicture stored { std::vector<uint8_t>(24), 3, 2 };
    for (uint8_t i = 0; i < 6; ++i)
        stored.rgba[i * 4] = i; // row 0: 0 1 2, row 1: 3 4 5
    auto order = [](RgbaPicture const& p) {
        std::vector<int> values;
        for (size_t i = 0; i < p.rgba.size(); i += 4)
            values.push_back(p.rgba[i]);
        return values;
    };
    struct {
        uint16_t orientation;
        uint32_t width;
        std::vector<int> values;
    } const cases[] = {
        { 1, 3, { 0, 1, 2, 3, 4, 5 } },
        { 2, 3, { 2, 1, 0, 5, 4, 3 } },
        { 3, 3, { 5, 4, 3, 2, 1, 0 } },
        { 4, 3, { 3, 4, 5, 0, 1, 2 } },
        { 5, 2, { 0, 3, 1, 4, 2, 5 } },
        { 6, 2, { 3, 0, 4, 1, 5, 2 } },
        { 7, 2, { 5, 2, 4, 1, 3, 0 } },
        { 8, 2, { 2, 5, 1, 4, 0, 3 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.orientation);
        auto const turned = apply_orientation(stored, c.orientation);
        EXPECT_EQ(turned.width, c.width);
        EXPECT_EQ(order(turned), c.values);
    }
}

TEST(PictureLoader, FitWithin)
{
    EXPECT_EQ(fit_within(6000, 4000, 1600), (PixelSize { 1600, 1067 }));
    EXPECT_EQ(fit_within(750, 500, 320), (PixelSize { 320, 213 }));
    EXPECT_EQ(fit_within(1, 5000, 100), (PixelSize { 1, 100 }));
    EXPECT_EQ(fit_within(10000, 1, 100), (PixelSize { 100, 1 }));
}

TEST(ThumbnailCodec, OpaquePicturesBecomeJpegs)
{
    RgbaPicture const picture = test::gradient_picture(33, 17);
    auto const bytes = encode_thumbnail(picture);
    ASSERT_TRUE(bytes);
    ASSERT_GT(bytes->size(), 4u);
    EXPECT_EQ((*bytes)[0], 0xFF);
    EXPECT_EQ((*bytes)[1], 0xD8);
    EXPECT_EQ((*bytes)[bytes->size() - 2], 0xFF);
    EXPECT_EQ((*bytes)[bytes->size() - 1], 0xD9);
    // JFIF 1.02 without density unit, density 1 × 1.
    EXPECT_EQ(Bytes(bytes->begin() + 6, bytes->begin() + 18), (Bytes { 'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1 }));
    // Quality 90: the first value of each standard table (16, 17) becomes 3.
    for (size_t at = 2; at + 4 < bytes->size();) {
        uint8_t const marker = (*bytes)[at + 1];
        size_t const length = size_t { (*bytes)[at + 2] } << 8 | (*bytes)[at + 3];
        if (marker == 0xDB) {
            EXPECT_EQ((*bytes)[at + 5], 3);
        }
        if (marker == 0xC0) {
            EXPECT_EQ((*bytes)[at + 9], 3); // components
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ((*bytes)[at + 11 + 3 * c], 0x11); // no subsampling
        }
        if (marker == 0xDA)
            break;
        at += 2 + length;
    }
    auto const decoded = decode_thumbnail(*bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 33u);
    EXPECT_EQ(decoded->height, 17u);
    for (size_t i = 0; i < decoded->rgba.size(); ++i) {
        if (i % 4 == 3) {
            EXPECT_EQ(decoded->rgba[i], 255);
        } else {
            EXPECT_NEAR(decoded->rgba[i], picture.rgba[i], 12) << i;
        }
    }
}

TEST(ThumbnailCodec, TransparencyGivesLosslessWebpWithExactPixels)
{
    RgbaPicture one_pixel = test::gradient_picture(9, 7);
    one_pixel.rgba[4 * 5 + 3] = 254;
    RgbaPicture clear = test::gradient_picture(9, 7, 0);
    for (RgbaPicture const& picture : { one_pixel, clear }) {
        auto const bytes = encode_thumbnail(picture);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 4), "RIFF");
        EXPECT_EQ(std::string(bytes->begin() + 8, bytes->begin() + 12), "WEBP");
        auto const decoded = decode_thumbnail(*bytes);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, picture); // the colour under transparent pixels too
    }
}

TEST(ThumbnailCodec, LimitsAndOtherFiles)
{
    EXPECT_FALSE(encode_thumbnail(RgbaPicture {}));
    EXPECT_FALSE(encode_thumbnail(test::gradient_picture(20000, 10, 100)));
    auto const wide = encode_thumbnail(test::gradient_picture(20000, 10));
    ASSERT_TRUE(wide);
    EXPECT_EQ((*wide)[0], 0xFF);
    // A PNG file decodes too; bytes of no known signature do not.
    EXPECT_EQ(decode_thumbnail(media_fixture("alpha.png"))->width, 8u);
    EXPECT_FALSE(decode_thumbnail(Bytes { 'n', 'o', 'p', 'e', 0, 0, 0, 0 }));
    EXPECT_EQ(pixel(*decode_thumbnail(media_fixture("small.bmp")), 0, 0),
        pixel(*decode_thumbnail(media_fixture("small.bmp")), 9, 5));
}

} // namespace
} // namespace vumo::core
