#include "core/image/image_dimensions.h"

#include "core/image/jpeg_codec.h"
#include "core/tests/media_fixtures.h"
#include "core/tests/memory_file_system.h"
#include "core/tests/tiff_builder.h"

#include <gtest/gtest.h>

namespace vumo::core {
namespace {

Bytes bmp(int32_t width, int32_t height)
{
    Bytes b { 'B', 'M' };
    b.resize(14, 0);
    auto put32 = [&](uint32_t v) {
        b.insert(b.end(), { uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24) });
    };
    put32(40);
    put32(static_cast<uint32_t>(width));
    put32(static_cast<uint32_t>(height));
    b.resize(54, 0);
    return b;
}

Bytes exif_jpeg(uint16_t orientation, std::string_view date)
{
    test::TiffBuilder b;
    b.directory({ b.shorts(274, { orientation }), b.pointer(34665, { 1 }) });
    b.directory({ b.ascii(36867, date) });
    return test::jpeg_stream({ { 0xE1, test::exif_segment(b.build()) } }, 4000, 3000);
}

TEST(ImageDimensions, EachFormatFromItsHeader)
{
    test::TiffBuilder tiff;
    tiff.directory({ tiff.longs(256, { 1200 }), tiff.longs(257, { 800 }), tiff.shorts(274, { 8 }) });
    test::TiffBuilder no_size;
    no_size.directory({ no_size.ascii(36867, "2020:01:01 00:00:00") });
    Bytes jpeg_exif_after_frame = test::jpeg_stream({}, 10, 20);
    Bytes const raf_jpeg = test::jpeg_stream({}, 640, 480);
    Bytes raf(92, 0);
    std::memcpy(raf.data(), "FUJIFILMCCD-RAW ", 16);
    raf[84 + 3] = 100;
    raf[88 + 3] = static_cast<uint8_t>(raf_jpeg.size());
    raf.resize(100, 0);
    raf.insert(raf.end(), raf_jpeg.begin(), raf_jpeg.end());
    struct {
        std::string_view name;
        Bytes file;
        std::optional<ImageFacts> facts;
    } const cases[] = {
        { "turned.jpg", exif_jpeg(6, "2023:07:04 18:30:15"), ImageFacts { 3000, 4000, DateTaken { 2023, 7, 4 } } },
        { "upright.jpg", exif_jpeg(3, "2023:07:04 18:30:15"), ImageFacts { 4000, 3000, DateTaken { 2023, 7, 4 } } },
        { "odd.jpg", exif_jpeg(9, "bad"), ImageFacts { 4000, 3000, std::nullopt } },
        { "frame-first.jpg", jpeg_exif_after_frame, ImageFacts { 10, 20, std::nullopt } },
        { "scan-first.jpg", Bytes { 0xFF, 0xD8, 0xFF, 0xDA, 0, 2 }, std::nullopt },
        { "short.gif", Bytes { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1 }, std::nullopt },
        { "zero.gif", Bytes { 'G', 'I', 'F', '8', '9', 'a', 0, 0, 1, 0 }, std::nullopt },
        { "ok.gif", Bytes { 'G', 'I', 'F', '8', '9', 'a', 3, 0, 2, 0 }, ImageFacts { 3, 2, std::nullopt } },
        { "top-down.bmp", bmp(30, -20), ImageFacts { 30, 20, std::nullopt } },
        { "plain.tif", tiff.build(), ImageFacts { 800, 1200, std::nullopt } },
        { "undated.tif", no_size.build(), std::nullopt },
        { "photo.raf", raf, ImageFacts { 640, 480, std::nullopt } },
        { "photo.png", test::media_fixture("turned-8.png"), ImageFacts { 30, 40, DateTaken { 2021, 2, 3 } } },
        { "lossy.webp", test::media_fixture("lossy.webp"), ImageFacts { 30, 20, std::nullopt } },
        { "raw.cr3", test::media_fixture("raw.cr3"), ImageFacts { 4000, 6000, DateTaken { 2022, 8, 9 } } },
        { "one.bin", Bytes { 0x42 }, std::nullopt },
        { "text.txt", Bytes { 'h', 'e', 'l', 'l', 'o' }, std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFileSystem files;
        std::string const path = "C:\\p\\" + std::string(c.name);
        files.add(path, c.file);
        auto caches = new_thumb_caches(std::nullopt, 0);
        EXPECT_EQ(image_dimensions(files, path, 1, c.file.size(), *caches), c.facts);
    }
}

TEST(ImageDimensions, AnswersAreCachedEvenWhenEmpty)
{
    MemoryFileSystem files;
    files.add("C:\\a.gif", Bytes { 'G', 'I', 'F', '8', '9', 'a', 3, 0, 2, 0 });
    auto caches = new_thumb_caches(std::nullopt, 0);
    EXPECT_TRUE(image_dimensions(files, "C:\\a.gif", 7, 10, *caches));
    EXPECT_TRUE(image_dimensions(files, "C:\\a.gif", 7, 10, *caches));
    EXPECT_EQ(files.opens(), 1);
    // A file that cannot be opened keeps its empty answer until its time changes.
    EXPECT_FALSE(image_dimensions(files, "C:\\gone.jpg", 7, 10, *caches));
    EXPECT_FALSE(image_dimensions(files, "C:\\gone.jpg", 7, 10, *caches));
    EXPECT_EQ(files.opens(), 2);
    EXPECT_FALSE(image_dimensions(files, "C:\\gone.jpg", 8, 10, *caches));
    EXPECT_EQ(files.opens(), 3);
}

TEST(ImageDimensions, Records)
{
    ImageFacts const facts { 4000, 3000, DateTaken { 2023, 7, 4 } };
    EXPECT_EQ(decode_dimensions_record(encode_dimensions_record(facts)), facts);
    EXPECT_EQ(encode_dimensions_record(std::nullopt), (Bytes { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_FALSE(decode_dimensions_record(encode_dimensions_record(std::nullopt)));
    Bytes wrong_version = encode_dimensions_record(facts);
    wrong_version[0] = 2;
    EXPECT_FALSE(decode_dimensions_record(wrong_version));
    EXPECT_FALSE(decode_dimensions_record(std::span(wrong_version).first(12)));
    Bytes no_year = encode_dimensions_record(facts);
    no_year[9] = no_year[10] = 0;
    EXPECT_EQ(decode_dimensions_record(no_year), (ImageFacts { 4000, 3000, std::nullopt }));
    EXPECT_EQ(bmp_dimensions(Bytes { 'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 5, 0, 6, 0 }),
        (PixelSize { 5, 6 }));
    EXPECT_FALSE(bmp_dimensions(Bytes(17, 0)));
}

} // namespace
} // namespace vumo::core
