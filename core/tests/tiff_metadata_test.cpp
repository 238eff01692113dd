#include "core/image/tiff_metadata.h"

#include "core/fs/memory_reader.h"
#include "core/image/jpeg_header.h"
#include "core/tests/tiff_builder.h"

#include <gtest/gtest.h>

namespace vumo::core {
namespace {

using test::TiffBuilder;

constexpr uint16_t width_tag = 256, length_tag = 257, make_tag = 271, model_tag = 272, orientation_tag = 274,
                   sub_ifds_tag = 330, exposure_tag = 33434, f_number_tag = 33437, exif_tag = 34665, iso_tag = 34855,
                   date_tag = 36867, focal_tag = 37386, pixel_x_tag = 40962, pixel_y_tag = 40963, focal_35_tag = 41989,
                   lens_tag = 42036;

// IFD0 with the given fields and an EXIF directory with the others.
Bytes with_exif(std::vector<test::TiffField> ifd0, std::vector<test::TiffField> exif, bool little = true)
{
    TiffBuilder b(little);
    ifd0.push_back(b.pointer(exif_tag, { 1 }));
    b.directory(std::move(ifd0));
    b.directory(std::move(exif));
    return b.build();
}

TEST(TiffMetadata, HeaderMarksAndTheExifPrefix)
{
    TiffBuilder b;
    b.directory({ b.shorts(orientation_tag, { 6 }) });
    struct {
        std::string_view mark;
        bool accepted;
    } const cases[] = {
        { std::string_view("II*\0", 4), true },
        { std::string_view("IIU\0", 4), true },
        { "IIRO", true },
        { "IIRS", true },
        { "II+\0", false },
        { std::string_view("XX*\0", 4), false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.mark);
        auto const facts = read_tiff_metadata(b.build(c.mark));
        EXPECT_EQ(facts.has_value(), c.accepted);
        if (facts) {
            EXPECT_EQ(facts->orientation, 6);
        }
    }
    TiffBuilder big(false);
    big.directory({ big.shorts(orientation_tag, { 3 }) });
    EXPECT_EQ(read_tiff_metadata(big.build())->orientation, 3);
    EXPECT_EQ(read_tiff_metadata(big.build("MMOR"))->orientation, 3);

    Bytes prefixed { 'E', 'x', 'i', 'f', 0, 0 };
    Bytes const plain = b.build();
    prefixed.insert(prefixed.end(), plain.begin(), plain.end());
    EXPECT_EQ(read_tiff_metadata(prefixed), read_tiff_metadata(plain));
    EXPECT_FALSE(read_tiff_metadata(Bytes { 'I', 'I', '*', 0, 8, 0, 0 })); // shorter than 8
}

TEST(TiffMetadata, ADirectoryCutShortKeepsItsWholeEntries)
{
    TiffBuilder b;
    std::vector<test::TiffField> fields;
    for (uint16_t tag = 1; tag <= 20; ++tag)
        fields.push_back(b.shorts(tag, { tag }));
    b.directory(fields);
    Bytes block = b.build();
    block.resize(8 + 2 + 12 * 19 + 6); // the 20th entry runs past the end
    auto const view = parse_tiff_header(block);
    ASSERT_TRUE(view);
    auto const entries = read_ifd(*view, 8);
    ASSERT_EQ(entries.size(), 19u);
    EXPECT_EQ(entries.back().tag, 19);
    EXPECT_EQ(number_value(*view, entries.back()), 19u);
}

TEST(TiffMetadata, OnlyTheFirstEntryOfATagCounts)
{
    TiffBuilder b;
    // A FLOAT orientation is skipped as an unknown type, so the next one is the first.
    test::TiffField floating { orientation_tag, 11, 1, { 0, 0, 0x80, 0x3F }, {} };
    b.directory({ floating, b.shorts(orientation_tag, { 8 }), b.shorts(orientation_tag, { 3 }) });
    EXPECT_EQ(read_tiff_metadata(b.build())->orientation, 8);

    // A first entry without a usable value is not replaced by a later one.
    TiffBuilder c;
    c.directory({ c.shorts(orientation_tag, { 9 }), c.shorts(orientation_tag, { 3 }) });
    EXPECT_FALSE(read_tiff_metadata(c.build())->orientation);
    TiffBuilder d;
    d.directory({ d.longs(orientation_tag, { 65537 }) });
    EXPECT_FALSE(read_tiff_metadata(d.build())->orientation);
}

TEST(TiffMetadata, SizeFromExifThenIfd0ThenTheLargestSubDirectory)
{
    TiffBuilder b;
    b.directory({ b.pointer(exif_tag, { 1 }) });
    b.directory({ b.longs(pixel_x_tag, { 4000 }), b.shorts(pixel_y_tag, { 3000 }) });
    b.directory({ b.shorts(width_tag, { 160 }), b.shorts(length_tag, { 120 }) }); // IFD1's thumbnail
    EXPECT_EQ(read_tiff_metadata(b.build())->size, (PixelSize { 4000, 3000 }));

    TiffBuilder raw;
    raw.directory(
        { raw.shorts(width_tag, { 160 }), raw.shorts(length_tag, { 120 }), raw.pointer(sub_ifds_tag, { 1, 2 }) });
    raw.directory({ raw.longs(width_tag, { 6000 }), raw.longs(length_tag, { 4000 }) });
    raw.directory({ raw.longs(width_tag, { 1616 }), raw.longs(length_tag, { 1080 }) });
    EXPECT_EQ(read_tiff_metadata(raw.build())->size, (PixelSize { 6000, 4000 }));

    // Equal areas: the later candidate wins.
    TiffBuilder tie;
    tie.directory(
        { tie.shorts(width_tag, { 200 }), tie.shorts(length_tag, { 100 }), tie.pointer(sub_ifds_tag, { 1 }, 13) });
    tie.directory({ tie.shorts(width_tag, { 100 }), tie.shorts(length_tag, { 200 }) });
    EXPECT_EQ(read_tiff_metadata(tie.build())->size, (PixelSize { 100, 200 }));

    TiffBuilder none;
    none.directory({ none.ascii(date_tag, "2020:01:01 00:00:00"), none.shorts(width_tag, { 0 }),
        none.shorts(length_tag, { 10 }) });
    auto const facts = read_tiff_metadata(none.build());
    EXPECT_FALSE(facts->size);
    EXPECT_EQ(facts->taken, (DateTaken { 2020, 1, 1 }));
}

TEST(TiffMetadata, DatesAndTheirSummaryTexts)
{
    struct {
        std::string_view written;
        std::optional<DateTaken> date;
        std::optional<std::string> text;
    } const cases[] = {
        { "2023:07:04 18:30:15", DateTaken { 2023, 7, 4 }, "2023-07-04 18:30" },
        { "2023-07-04", DateTaken { 2023, 7, 4 }, "2023-07-04" },
        { "1799:12:31 10:00:00", std::nullopt, "1799-12-31 10:00" },
        { "2023:13:01 00:00:00", std::nullopt, "2023-13-01 00:00" },
        { "2023:02:31", DateTaken { 2023, 2, 31 }, "2023-02-31" },
        { "+023:07:04", std::nullopt, "+023-07-04" },
        { "2023:07:4x", std::nullopt, "2023-07-4x" },
        { "  2023:07:04\t", DateTaken { 2023, 7, 4 }, "2023-07-04" },
        // The cut would split the last character: the text stays whole.
        { "2023:07:04 18:3\xC3\xA9", DateTaken { 2023, 7, 4 }, "2023-07-04 18:3\xC3\xA9" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.written);
        TiffBuilder b;
        b.directory({ b.pointer(exif_tag, { 1 }) });
        b.directory({ b.ascii(date_tag, c.written) });
        Bytes const block = b.build();
        EXPECT_EQ(read_tiff_metadata(block)->taken, c.date);
        auto const summary = read_exif(block);
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->taken, c.text);
    }
}

TEST(TiffMetadata, CameraNames)
{
    struct {
        std::optional<std::string_view> make;
        std::optional<std::string_view> model;
        std::optional<std::string> camera;
    } const cases[] = {
        { "MAKER", "Maker M1", "Maker M1" },
        { "MAKER CORP", "MAKER M1", "MAKER CORP MAKER M1" },
        { std::nullopt, "Model Only", "Model Only" },
        { "Make Only\0\0\0", std::nullopt, "Make Only" },
        { "  ", "X", "X" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.camera.value_or("-"));
        TiffBuilder b;
        std::vector<test::TiffField> fields;
        if (c.make)
            fields.push_back(b.ascii(make_tag, *c.make));
        if (c.model)
            fields.push_back(b.ascii(model_tag, *c.model));
        b.directory(fields);
        auto const summary = read_exif(b.build());
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->camera, c.camera);
    }
}

TEST(TiffMetadata, ExposureParts)
{
    TiffBuilder b;
    struct {
        std::vector<test::TiffField> exif;
        std::optional<std::string> exposure;
    } const cases[] = {
        { { b.rational(exposure_tag, 1, 250) }, "1/250 s" },
        { { b.rational(exposure_tag, 3, 10) }, "1/3 s" },
        { { b.rational(exposure_tag, 2, 1) }, "2 s" },
        { { b.rational(exposure_tag, 5, 2) }, "2.5 s" },
        { { b.rational(exposure_tag, 0, 1) }, "0 s" },
        { { b.rational(exposure_tag, 1, 0) }, std::nullopt },
        { { b.rational(f_number_tag, 28, 10) }, "f/2.8" },
        { { b.rational(f_number_tag, 8, 1, 10) }, "f/8" },
        { { b.shorts(iso_tag, { 0 }) }, "ISO 0" },
        { { b.shorts(focal_35_tag, { 0 }), b.rational(focal_tag, 243, 10) }, "24.3 mm" },
        { { b.shorts(focal_35_tag, { 50 }), b.rational(focal_tag, 243, 10) }, "50 mm" },
        { { b.rational(exposure_tag, 1, 250), b.rational(f_number_tag, 28, 10), b.shorts(iso_tag, { 100 }),
              b.shorts(focal_35_tag, { 50 }) },
            "1/250 s \u00B7 f/2.8 \u00B7 ISO 100 \u00B7 50 mm" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.exposure.value_or("-"));
        auto const summary = read_exif(with_exif({}, c.exif));
        if (!c.exposure) {
            EXPECT_FALSE(summary);
            continue;
        }
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->exposure, c.exposure);
    }

    // Only an ISO value: a summary whose only text is the exposure.
    TiffBuilder big(false);
    auto const iso_only = read_exif(with_exif({}, { big.shorts(iso_tag, { 100 }) }, false));
    ASSERT_TRUE(iso_only);
    EXPECT_EQ(*iso_only, (ExifSummary { std::nullopt, std::nullopt, std::nullopt, "ISO 100" }));
    EXPECT_FALSE(read_exif(with_exif({ b.shorts(orientation_tag, { 1 }) }, {})));

    // A block that is itself the EXIF directory (a CMT2 box) is read so.
    TiffBuilder cmt2;
    cmt2.directory({ cmt2.ascii(lens_tag, "50mm F1.8"), cmt2.ascii(date_tag, "2021:05:06 07:08:09") });
    auto const direct = read_exif(cmt2.build());
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->lens, "50mm F1.8");
    EXPECT_EQ(direct->taken, "2021-05-06 07:08");
}

TEST(TiffMetadata, EveryCutOfABlockIsReadWithinIt)
{
    TiffBuilder b;
    b.directory({ b.ascii(make_tag, "Maker"), b.shorts(orientation_tag, { 6 }), b.pointer(exif_tag, { 1 }),
        b.pointer(sub_ifds_tag, { 2 }) });
    b.directory({ b.ascii(date_tag, "2023:07:14 10:00:00"), b.rational(exposure_tag, 1, 60),
        b.longs(pixel_x_tag, { 100 }), b.longs(pixel_y_tag, { 50 }) });
    b.directory({ b.longs(width_tag, { 300 }), b.longs(length_tag, { 200 }) });
    Bytes const whole = b.build();
    for (size_t n = 0; n <= whole.size(); ++n) {
        Bytes const cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(n));
        static_cast<void>(read_tiff_metadata(cut));
        static_cast<void>(read_exif(cut));
    }
    EXPECT_EQ(read_tiff_metadata(whole)->size, (PixelSize { 100, 50 }));
}

TEST(TiffMetadata, FormatOneDecimal)
{
    EXPECT_EQ(format_one_decimal(2.8), "2.8");
    EXPECT_EQ(format_one_decimal(8), "8");
    EXPECT_EQ(format_one_decimal(24.25), "24.2");
    EXPECT_EQ(format_one_decimal(0.96), "1");
}

TEST(JpegHeader, WalksToTheFrameAndTakesTheFirstExifSegment)
{
    TiffBuilder b;
    b.directory({ b.shorts(orientation_tag, { 6 }), b.pointer(exif_tag, { 1 }) });
    b.directory({ b.ascii(date_tag, "2022:03:04 05:06:07") });
    Bytes const exif = test::exif_segment(b.build());

    auto header_of = [](Bytes const& file) {
        MemoryReader reader(file);
        return read_jpeg_header(reader, 0, file.size());
    };
    auto const plain = header_of(test::jpeg_stream({ { 0xE0, Bytes(14) }, { 0xE1, exif } }, 4000, 3000));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->width, 4000u);
    EXPECT_EQ(plain->height, 3000u);
    EXPECT_EQ(plain->components, 3);
    EXPECT_EQ(plain->frame_code, 0xC0);
    ASSERT_TRUE(plain->tiff);
    EXPECT_EQ(plain->tiff->orientation, 6);
    EXPECT_EQ(plain->tiff->taken, (DateTaken { 2022, 3, 4 }));

    // An APP1 that is not Exif is passed over; one that is Exif but no TIFF lets a later one count.
    Bytes xmp { 'h', 't', 't', 'p', ':', '/', '/' };
    auto const later = header_of(test::jpeg_stream(
        { { 0xE1, xmp }, { 0xE1, { 'E', 'x', 'i', 'f', 0, 0, 'X' } }, { 0xE1, exif } }, 10, 20, 0xC2, 1));
    ASSERT_TRUE(later && later->tiff);
    EXPECT_EQ(later->frame_code, 0xC2);
    EXPECT_EQ(later->components, 1);

    // The walk stops at the frame: an Exif segment after it is not seen.
    Bytes frame_first { 0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0, 20, 0, 10, 1, 1, 0x11, 0, 0xFF, 0xE1 };
    frame_first.push_back(uint8_t((exif.size() + 2) >> 8));
    frame_first.push_back(uint8_t(exif.size() + 2));
    frame_first.insert(frame_first.end(), exif.begin(), exif.end());
    auto const no_date = header_of(frame_first);
    ASSERT_TRUE(no_date);
    EXPECT_EQ(no_date->width, 10u);
    EXPECT_FALSE(no_date->tiff);

    // Start of scan before any frame, fill bytes and restart codes, too many segments.
    EXPECT_FALSE(header_of({ 0xFF, 0xD8, 0xFF, 0xDA, 0, 2, 0xFF, 0xD9 }));
    Bytes filled { 0xFF, 0xD8, 0xFF, 0xFF, 0xFF, 0x01, 0xFF, 0xD0 };
    Bytes const tail = test::jpeg_stream({}, 7, 9);
    filled.insert(filled.end(), tail.begin() + 2, tail.end());
    ASSERT_TRUE(header_of(filled));
    EXPECT_EQ(header_of(filled)->width, 7u);
    std::vector<std::pair<uint8_t, Bytes>> many(128, { 0xE2, Bytes(1) });
    EXPECT_FALSE(header_of(test::jpeg_stream(many, 7, 9)));
    many.pop_back();
    EXPECT_TRUE(header_of(test::jpeg_stream(many, 7, 9)));
    EXPECT_FALSE(header_of({ 0xFF, 0xD9 }));

    // Reads never pass `end`: a stream embedded in a larger file.
    Bytes const stream = test::jpeg_stream({ { 0xE1, exif } }, 640, 480);
    Bytes file(100, 0xAA);
    file.insert(file.end(), stream.begin(), stream.end());
    file.insert(file.end(), 50, 0xBB);
    MemoryReader reader(file);
    EXPECT_EQ(read_jpeg_header(reader, 100, 100 + stream.size())->width, 640u);
    EXPECT_FALSE(read_jpeg_header(reader, 100, 100 + 30));
}

} // namespace
} // namespace vumo::core
