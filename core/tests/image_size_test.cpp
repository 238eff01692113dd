#include "core/image/image_size.h"

#include "core/fs/memory_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vumo::core {
namespace {

void put(Bytes& b, std::string_view text) { b.insert(b.end(), text.begin(), text.end()); }
void put_le16(Bytes& b, uint32_t v) { b.insert(b.end(), { uint8_t(v), uint8_t(v >> 8) }); }
void put_le32(Bytes& b, uint32_t v)
{
    b.insert(b.end(), { uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24) });
}
void put_be32(Bytes& b, uint32_t v)
{
    b.insert(b.end(), { uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v) });
}

// A little-endian TIFF block: IFD0 with width, length and orientation, and an EXIF directory with
// the date taken when one is given.
Bytes tiff(std::optional<uint16_t> orientation, char const* date = nullptr, uint32_t width = 0, uint32_t height = 0)
{
    struct Tag {
        uint16_t tag, type;
        uint32_t value;
    };
    std::vector<Tag> tags;
    if (width)
        tags.push_back({ 256, 4, width });
    if (height)
        tags.push_back({ 257, 3, height });
    if (orientation)
        tags.push_back({ 274, 3, *orientation });
    if (date)
        tags.push_back({ 0x8769, 4, 0 }); // patched below
    Bytes b;
    put(b, "II");
    put_le16(b, 42);
    put_le32(b, 8);
    put_le16(b, static_cast<uint32_t>(tags.size()));
    size_t exif_slot = 0;
    for (auto const& t : tags) {
        put_le16(b, t.tag);
        put_le16(b, t.type);
        put_le32(b, 1);
        if (t.tag == 0x8769)
            exif_slot = b.size();
        if (t.type == 3) {
            put_le16(b, t.value);
            put_le16(b, 0);
        } else {
            put_le32(b, t.value);
        }
    }
    put_le32(b, 0);
    if (date) {
        uint32_t const exif = static_cast<uint32_t>(b.size());
        std::memcpy(b.data() + exif_slot, &exif, 4);
        put_le16(b, 1);
        put_le16(b, 0x9003);
        put_le16(b, 2);
        put_le32(b, 20);
        put_le32(b, exif + 18);
        put_le32(b, 0);
        put(b, date);
        b.push_back(0);
    }
    return b;
}

void png_chunk(Bytes& b, std::string_view type, Bytes const& data)
{
    put_be32(b, static_cast<uint32_t>(data.size()));
    put(b, type);
    b.insert(b.end(), data.begin(), data.end());
    put_be32(b, 0); // CRC, not checked
}

Bytes png(uint32_t width, uint32_t height, std::vector<std::pair<std::string, Bytes>> const& chunks)
{
    Bytes b = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    Bytes ihdr;
    put_be32(ihdr, width);
    put_be32(ihdr, height);
    ihdr.resize(13);
    png_chunk(b, "IHDR", ihdr);
    for (auto const& [type, data] : chunks)
        png_chunk(b, type, data);
    png_chunk(b, "IEND", {});
    return b;
}

std::optional<ImageFacts> png_facts(Bytes const& file)
{
    MemoryReader reader(file);
    Bytes const header(file.begin(), file.begin() + std::min<size_t>(96, file.size()));
    return png_dimensions(reader, header, reader.bytes().size());
}

TEST(ImageSize, PngSizeTurnedOnlyByExifBeforeTheImageData)
{
    Bytes const exif6 = tiff(6, "2023:07:14 10:00:00");
    auto const before = png_facts(png(4000, 3000, { { "eXIf", exif6 }, { "IDAT", Bytes(10) } }));
    EXPECT_EQ(before, (ImageFacts { 3000, 4000, DateTaken { 2023, 7, 14 } }));

    auto const after = png_facts(png(4000, 3000, { { "IDAT", Bytes(10) }, { "eXIf", exif6 } }));
    EXPECT_EQ(after, (ImageFacts { 4000, 3000, std::nullopt }));

    Bytes huge = exif6;
    huge.resize(70000);
    EXPECT_EQ(png_facts(png(4000, 3000, { { "eXIf", huge } })), (ImageFacts { 4000, 3000, std::nullopt }));

    Bytes short_header = png(1, 1, {});
    short_header.resize(23);
    EXPECT_FALSE(png_facts(short_header));
    EXPECT_FALSE(png_facts(png(0, 10, {})));
    EXPECT_FALSE(png_facts(png(10, 0, {})));
}

TEST(ImageSize, PngFailedReadsCostOnlyTheOrientation)
{
    Bytes const file = png(640, 480, { { "eXIf", tiff(8) } });
    MemoryReader reader(file);
    reader.fail_reads = true;
    Bytes const header(file.begin(), file.begin() + 96);
    EXPECT_EQ(png_dimensions(reader, header, file.size()), (ImageFacts { 640, 480, std::nullopt }));
}

void riff_chunk(Bytes& b, std::string_view type, Bytes const& data)
{
    put(b, type);
    put_le32(b, static_cast<uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() & 1)
        b.push_back(0);
}

Bytes webp(std::vector<std::pair<std::string, Bytes>> const& chunks)
{
    Bytes b;
    put(b, "RIFF");
    put_le32(b, 0);
    put(b, "WEBP");
    for (auto const& [type, data] : chunks)
        riff_chunk(b, type, data);
    return b;
}

std::optional<ImageFacts> webp_facts(Bytes const& file)
{
    MemoryReader reader(file);
    return webp_dimensions(reader, reader.bytes().size());
}

Bytes vp8x(uint32_t width, uint32_t height)
{
    Bytes d = { 0x08, 0, 0, 0 };
    for (uint32_t v : { width - 1, height - 1 })
        d.insert(d.end(), { uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16) });
    return d;
}

TEST(ImageSize, WebpFormsAndTheirFaults)
{
    Bytes const lossy = { 0, 0, 0, 0x9D, 0x01, 0x2A, 0x80, 0x02, 0xE0, 0x01 }; // 640 × 480
    Bytes bad_start = lossy;
    bad_start[5] = 0x2B;
    uint32_t const bits = (1023 - 1) | ((767 - 1) << 14);
    Bytes const lossless = { 0x2F, uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24) };
    Bytes bad_lossless = lossless;
    bad_lossless[0] = 0x2E;

    struct {
        char const* name;
        Bytes file;
        std::optional<ImageFacts> facts;
    } const cases[] = {
        { "lossy", webp({ { "VP8 ", lossy } }), ImageFacts { 640, 480, {} } },
        { "lossy with a bad start code", webp({ { "VP8 ", bad_start } }), std::nullopt },
        { "lossless", webp({ { "VP8L", lossless } }), ImageFacts { 1023, 767, {} } },
        { "lossless without its signature", webp({ { "VP8L", bad_lossless } }), std::nullopt },
        { "extended with EXIF after the image",
            webp({ { "VP8X", vp8x(5000, 2000) }, { "VP8 ", lossy }, { "EXIF", tiff(6, "2021:12:01 00:00:00") } }),
            ImageFacts { 2000, 5000, DateTaken { 2021, 12, 1 } } },
        { "extended header cut short", webp({ { "VP8X", Bytes(6) } }), std::nullopt },
        { "no image chunk", webp({ { "ICCP", Bytes(7) } }), std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(webp_facts(c.file), c.facts);
    }

    // EXIF after more than 64 chunks is never reached; the size still stands.
    std::vector<std::pair<std::string, Bytes>> many = { { "VP8X", vp8x(300, 200) } };
    for (int i = 0; i < 70; ++i)
        many.push_back({ "XMP ", Bytes(3) });
    many.push_back({ "EXIF", tiff(6) });
    EXPECT_EQ(webp_facts(webp(many)), (ImageFacts { 300, 200, {} }));
}

Bytes iso_box(std::string_view type, Bytes const& data)
{
    Bytes b;
    put_be32(b, static_cast<uint32_t>(data.size() + 8));
    put(b, type);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

TEST(ImageSize, CameraRawFromItsMetadataBoxes)
{
    auto file = [](std::vector<Bytes> boxes) {
        Bytes b = iso_box("ftyp", Bytes(8));
        for (auto const& box : boxes)
            b.insert(b.end(), box.begin(), box.end());
        return b;
    };
    auto facts = [](Bytes const& bytes) {
        MemoryReader reader(bytes);
        return iso_media_dimensions(reader, reader.bytes().size());
    };
    EXPECT_EQ(facts(file({ iso_box("CMT1", tiff(std::nullopt, nullptr, 6000, 4000)),
                  iso_box("CMT2", tiff(std::nullopt, "2020:02:29 12:00:00")) })),
        (ImageFacts { 6000, 4000, DateTaken { 2020, 2, 29 } }));
    EXPECT_EQ(facts(file({ iso_box("CMT1", tiff(8, "2019:01:02 03:04:05", 6000, 4000)),
                  iso_box("CMT2", tiff(std::nullopt, "2020:02:29 12:00:00")) })),
        (ImageFacts { 4000, 6000, DateTaken { 2019, 1, 2 } }));
    EXPECT_FALSE(facts(file({ iso_box("mdat", Bytes(100)) }))); // a HEIF photo or a video
    EXPECT_FALSE(facts(file({ iso_box("CMT1", tiff(1)) }))); // no size
    Bytes overlong = iso_box("CMT1", tiff(std::nullopt, nullptr, 10, 10));
    overlong[3] = 0xFF; // the box claims more than the file has
    EXPECT_FALSE(facts(file({ overlong })));
}

TEST(ImageSize, TiffMetadataRefusesWhatItCannotRead)
{
    EXPECT_FALSE(read_tiff_metadata(Bytes { 'I', 'I', 42, 0 }));
    EXPECT_FALSE(read_tiff_metadata(Bytes { 'I', 'I', 43, 0, 8, 0, 0, 0, 0, 0 }));
    EXPECT_FALSE(read_tiff_metadata(Bytes { 'X', 'X', 42, 0, 8, 0, 0, 0, 0, 0 }));
    // A directory that lies past the end: a TIFF block without facts.
    EXPECT_EQ(read_tiff_metadata(Bytes { 'I', 'I', 42, 0, 0xFF, 0xFF, 0, 0, 0, 0 }), TiffMetadata {});

    Bytes const big_endian = { 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 2, 1, 0, 0, 3, 0, 0, 0, 1, 0x0F, 0xA0, 0, 0, 1, 1, 0, 4,
        0, 0, 0, 1, 0, 0, 0x0B, 0xB8, 0, 0, 0, 0 };
    auto const be = read_tiff_metadata(big_endian);
    ASSERT_TRUE(be);
    EXPECT_EQ(be->size, (PixelSize { 4000, 3000 }));

    auto const odd = read_tiff_metadata(tiff(9, "1799:01:01 00:00:00"));
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->orientation);
    EXPECT_FALSE(odd->taken);
    EXPECT_FALSE(odd->size);

    // Every cut of a valid block reads or refuses, never reading past its end.
    Bytes const whole = tiff(6, "2023:07:14 10:00:00", 100, 50);
    for (size_t n = 0; n < whole.size(); ++n)
        (void)read_tiff_metadata(std::span(whole.data(), n));
}

TEST(ImageSize, FileRangesAreClampedAndFailuresGiveNone)
{
    MemoryReader reader(Bytes(100, 7));
    EXPECT_EQ(read_file_range(reader, 90, 64, 100)->size(), 10u);
    EXPECT_EQ(read_file_range(reader, 100, 8, 100)->size(), 0u);
    EXPECT_FALSE(read_file_range(reader, 101, 8, 100));
    reader.fail_seeks = true;
    EXPECT_FALSE(read_file_range(reader, 0, 8, 100));
}

} // namespace
} // namespace vumo::core
