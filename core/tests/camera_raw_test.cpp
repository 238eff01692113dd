#include "core/image/camera_raw.h"

#include "core/fs/memory_reader.h"
#include "core/image/image_size.h"
#include "core/image/jpeg_codec.h"
#include "core/tests/media_fixtures.h"
#include "core/tests/tiff_builder.h"

#include <gtest/gtest.h>

namespace vumo::core {
namespace {

std::optional<LoadedPicture> preview_of(Bytes const& file, uint32_t side = 4096)
{
    MemoryReader reader(file);
    return read_camera_raw_preview_from(reader, file.size(), side);
}

// A JPEG of width × height, padded inside an APP segment to at least `length` bytes.
Bytes jpeg_of(uint32_t width, uint32_t height, size_t length = 0, uint8_t value = 128)
{
    std::vector<uint8_t> rgb(size_t { width } * height * 3, value);
    Bytes jpeg = *encode_jpeg(rgb, width, height, 80);
    if (jpeg.size() + 4 < length) {
        size_t const pad = std::min<size_t>(length - jpeg.size() - 4, 65533);
        Bytes segment { 0xFF, 0xE5, uint8_t((pad + 2) >> 8), uint8_t(pad + 2) };
        segment.resize(4 + pad, 0);
        jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    }
    return jpeg;
}

// A TIFF-based raw: IFD0 fields first, then the JPEGs appended after the block, each named by a
// pair of 513/514 fields in the directory the caller chose (0 for IFD0, else a sub-directory).
struct RawPart {
    int directory;
    Bytes jpeg;
};
Bytes tiff_raw(std::vector<test::TiffField> ifd0, std::vector<RawPart> parts, uint16_t orientation = 1)
{
    // Two passes: the JPEGs' offsets depend on the size of the block.
    size_t block_size = 0;
    Bytes built;
    for (int pass = 0; pass < 2; ++pass) {
        test::TiffBuilder b;
        std::vector<test::TiffField> first = ifd0;
        first.push_back(b.shorts(274, { orientation }));
        uint32_t at = static_cast<uint32_t>(block_size);
        std::vector<std::vector<test::TiffField>> subs;
        std::vector<int> sub_numbers;
        for (auto const& part : parts) {
            auto fields = std::vector<test::TiffField> { b.longs(513, { at }),
                b.longs(514, { static_cast<uint32_t>(part.jpeg.size()) }) };
            at += static_cast<uint32_t>(part.jpeg.size());
            if (part.directory == 0) {
                first.insert(first.end(), fields.begin(), fields.end());
            } else {
                subs.push_back(fields);
                sub_numbers.push_back(static_cast<int>(subs.size()));
            }
        }
        if (!sub_numbers.empty())
            first.push_back(b.pointer(330, sub_numbers));
        b.directory(first);
        for (auto const& fields : subs)
            b.directory(fields);
        built = b.build();
        block_size = built.size();
    }
    for (auto const& part : parts)
        built.insert(built.end(), part.jpeg.begin(), part.jpeg.end());
    return built;
}

TEST(CameraRaw, FixturesOfEachLayout)
{
    auto const dng = preview_of(test::media_fixture("raw-tiff.dng"));
    ASSERT_TRUE(dng);
    EXPECT_EQ(dng->picture.width, 320u); // the full JPEG, not the 160 × 120 preview
    EXPECT_EQ(dng->width, 320u);
    EXPECT_EQ(dng->height, 240u);
    ASSERT_TRUE(dng->exif);
    EXPECT_EQ(dng->exif->camera, "Maker DNG-1");

    auto const raf = preview_of(test::media_fixture("raw.raf"));
    ASSERT_TRUE(raf);
    EXPECT_EQ(raf->picture.width, 320u);
    EXPECT_EQ(raf->width, 320u);
    EXPECT_FALSE(raf->exif);

    // CMT1 says 6000 × 4000 turned by orientation 6: the raw's size is shown turned, and the
    // preview is turned too.
    auto const cr3 = preview_of(test::media_fixture("raw.cr3"), 100);
    ASSERT_TRUE(cr3);
    EXPECT_EQ(cr3->width, 4000u);
    EXPECT_EQ(cr3->height, 6000u);
    EXPECT_EQ(cr3->picture.width, 75u);
    EXPECT_EQ(cr3->picture.height, 100u);
    ASSERT_TRUE(cr3->exif);
    EXPECT_EQ(cr3->exif->camera, "MAKER R5");
    EXPECT_EQ(cr3->exif->taken, "2022-08-09 10:11");
    EXPECT_EQ(cr3->exif->exposure, "1/60 s \u00B7 f/4 \u00B7 ISO 400");
}

TEST(CameraRaw, TheLargestAcceptedCandidateWins)
{
    test::TiffBuilder b;
    auto const make = b.ascii(271, "Maker");
    // A thumbnail in IFD0 and the full-size JPEG in a sub-directory.
    auto raw = tiff_raw({ make }, { { 0, jpeg_of(160, 120, 600) }, { 1, jpeg_of(640, 480) } });
    auto picture = preview_of(raw);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->picture.width, 640u);

    // Equal frames: the one with more bytes; with equal bytes, the later one.
    auto value_of = [](Bytes const& file) { return preview_of(file)->picture.rgba[0]; };
    Bytes const dark_small = jpeg_of(64, 48, 700, 40);
    Bytes const light_big = jpeg_of(64, 48, 900, 220);
    Bytes const dark_big = jpeg_of(64, 48, 900, 40);
    ASSERT_EQ(dark_big.size(), light_big.size());
    EXPECT_NEAR(value_of(tiff_raw({}, { { 0, light_big }, { 1, dark_small } })), 220, 4);
    EXPECT_NEAR(value_of(tiff_raw({}, { { 0, dark_small }, { 1, light_big } })), 220, 4);
    EXPECT_NEAR(value_of(tiff_raw({}, { { 0, light_big }, { 1, dark_big } })), 40, 4);
    EXPECT_NEAR(value_of(tiff_raw({}, { { 0, dark_big }, { 1, light_big } })), 220, 4);

    // Too short, not baseline, four components, or past the end: never used.
    Bytes tiny = test::jpeg_stream({}, 8, 8);
    ASSERT_LT(tiny.size(), 512u);
    EXPECT_FALSE(preview_of(tiff_raw({}, { { 0, tiny } })));
    Bytes lossless = jpeg_of(64, 48, 600);
    for (size_t i = 2; i + 1 < lossless.size(); ++i) {
        if (lossless[i] == 0xFF && lossless[i + 1] == 0xC0) {
            lossless[i + 1] = 0xC3;
            break;
        }
    }
    EXPECT_FALSE(preview_of(tiff_raw({}, { { 0, lossless } })));
    Bytes cut = tiff_raw({}, { { 0, jpeg_of(64, 48, 600) } });
    cut.resize(cut.size() - 10);
    EXPECT_FALSE(preview_of(cut));
}

TEST(CameraRaw, OrientationTurnsSizeAndPicture)
{
    test::TiffBuilder b;
    auto const raw = tiff_raw({ b.longs(256, { 6000 }), b.longs(257, { 4000 }) }, { { 1, jpeg_of(600, 400) } }, 6);
    auto const picture = preview_of(raw);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 4000u);
    EXPECT_EQ(picture->height, 6000u);
    EXPECT_EQ(picture->picture.width, 400u);
    EXPECT_EQ(picture->picture.height, 600u);
}

TEST(CameraRaw, DirectoryLoopsAreReadOnce)
{
    // IFD0's next-directory offset points back at IFD0.
    test::TiffBuilder b;
    Bytes const jpeg = jpeg_of(64, 48, 600);
    b.directory({ b.longs(513, { 0 }), b.longs(514, { uint32_t(jpeg.size()) }) });
    Bytes raw = b.build();
    uint32_t const jpeg_at = static_cast<uint32_t>(raw.size());
    std::memcpy(raw.data() + 8 + 2 + 8, &jpeg_at, 4);
    uint32_t const loop = 8;
    std::memcpy(raw.data() + 8 + 2 + 24, &loop, 4);
    raw.insert(raw.end(), jpeg.begin(), jpeg.end());
    EXPECT_TRUE(preview_of(raw));
}

Bytes iso_box(std::string_view type, Bytes const& payload)
{
    Bytes box;
    uint32_t const size = static_cast<uint32_t>(payload.size() + 8);
    box.insert(box.end(), { uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size) });
    box.insert(box.end(), type.begin(), type.end());
    box.insert(box.end(), payload.begin(), payload.end());
    return box;
}

TEST(CameraRaw, IsoMediaLayouts)
{
    Bytes const jpeg = jpeg_of(120, 80, 600);
    auto prvw = [&](size_t gap) {
        Bytes payload(gap, 0);
        uint32_t const length = static_cast<uint32_t>(jpeg.size());
        payload.insert(
            payload.end(), { uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length) });
        payload.insert(payload.end(), jpeg.begin(), jpeg.end());
        return iso_box("PRVW", payload);
    };
    test::TiffBuilder b;
    b.directory({ b.ascii(42036, "Lens L"), b.ascii(36867, "2020:01:02 03:04:05") });
    Bytes const cmt2 = iso_box("CMT2", b.build());
    Bytes file = iso_box("ftyp", Bytes(8, 'x'));
    file.insert(file.end(), cmt2.begin(), cmt2.end());
    Bytes const box = prvw(12);
    file.insert(file.end(), box.begin(), box.end());
    auto const picture = preview_of(file);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 120u); // no CMT1: the loader's size
    ASSERT_TRUE(picture->exif);
    EXPECT_EQ(picture->exif->lens, "Lens L");
    EXPECT_EQ(picture->exif->taken, "2020-01-02 03:04");

    // FF D8 more than 64 bytes after the tag is not looked for.
    Bytes far = iso_box("ftyp", Bytes(8, 'x'));
    Bytes const far_box = prvw(70);
    far.insert(far.end(), far_box.begin(), far_box.end());
    EXPECT_FALSE(preview_of(far));

    // A RAF head shorter than 92 bytes.
    std::string const raf = "FUJIFILMCCD-RAW 0201";
    EXPECT_FALSE(preview_of(Bytes(raf.begin(), raf.end())));
}

TEST(CameraRaw, BoxSearchAndSmallHelpers)
{
    // CMT1 is found away from a box boundary when the four bytes before it hold a fitting size.
    Bytes bytes { 'j', 'u', 'n', 'k' };
    Bytes const box = iso_box("CMT1", { 1, 2, 3 });
    bytes.insert(bytes.end(), box.begin(), box.end());
    auto const found = find_iso_box(bytes, "CMT1");
    ASSERT_TRUE(found);
    EXPECT_EQ(Bytes(found->begin(), found->end()), (Bytes { 1, 2, 3 }));
    Bytes overlong = box;
    overlong[3] = 200;
    EXPECT_FALSE(find_iso_box(overlong, "CMT1"));

    Bytes resource(28, 0);
    resource[3] = 1;
    resource.insert(resource.end(), { 0xFF, 0xD8, 0xFF });
    EXPECT_EQ(thumbnail_resource_jpeg(resource), (Bytes { 0xFF, 0xD8, 0xFF }));
    EXPECT_FALSE(thumbnail_resource_jpeg(std::span(resource).first(29)));
    resource[3] = 2;
    EXPECT_FALSE(thumbnail_resource_jpeg(resource));

    EXPECT_TRUE(is_picture_data(Bytes { 0xFF, 0xD8, 0xFF }));
    EXPECT_FALSE(is_picture_data(Bytes { 0xFF, 0xD8 }));
    EXPECT_TRUE(is_picture_data(Bytes { 'G', 'I', 'F', '8' }));
    EXPECT_TRUE(is_picture_data(Bytes { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P' }));

    EXPECT_EQ(percent_decode("a%20b%zz"), "a b%zz");
    EXPECT_EQ(percent_decode("%e2%80%99"), "\u2019");
    EXPECT_EQ(percent_decode("%FF%"), "\uFFFD%");
}

} // namespace
} // namespace vumo::core
