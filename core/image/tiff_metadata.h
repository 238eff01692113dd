#pragma once

// The facts the program shows about pictures, read from TIFF-structured metadata: the EXIF block
// of a JPEG (APP1), a PNG (eXIf) or a WebP (EXIF), the CMT1 and CMT2 boxes of ISO-media camera
// raws, and the head of TIFF files and TIFF-based raws. Two results come out: the pixel size,
// orientation and day taken (read_tiff_metadata), and four display texts (read_exif).
//
// Every reader works on a buffer already in memory, never reads outside it, and skips what is
// malformed one entry at a time instead of failing. Pure functions: any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vumo::core {

struct DateTaken {
    uint16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;

    friend bool operator==(DateTaken const&, DateTaken const&) = default;
};

struct PixelSize {
    uint32_t width = 0;
    uint32_t height = 0;

    friend bool operator==(PixelSize const&, PixelSize const&) = default;
};

// A recognised TIFF block: from its byte-order mark to the end of the buffer. Offsets count from
// its first byte; integers are read in its byte order.
struct TiffView {
    std::span<uint8_t const> bytes;
    bool little_endian = true;

    std::optional<uint16_t> u16(uint64_t at) const;
    std::optional<uint32_t> u32(uint64_t at) const;
};

struct IfdEntry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    // The entry's own value field when the values take at most 4 bytes, else the offset stored there.
    uint64_t value_position = 0;
};

// The facts of a TIFF block. A buffer that is not one gives none.
struct TiffMetadata {
    std::optional<PixelSize> size; // both sides non-zero; as stored, before the orientation
    std::optional<uint16_t> orientation; // 1 to 8
    std::optional<DateTaken> taken; // from DateTimeOriginal, years 1800 to 9999

    friend bool operator==(TiffMetadata const&, TiffMetadata const&) = default;
};

// The four texts shown beside a picture; a summary never has all four absent.
struct ExifSummary {
    std::optional<std::string> taken; // "2023-07-04 18:30"
    std::optional<std::string> camera;
    std::optional<std::string> lens;
    std::optional<std::string> exposure; // "1/250 s · f/2.8 · ISO 100 · 50 mm"

    friend bool operator==(ExifSummary const&, ExifSummary const&) = default;
};

// Accepts "Exif\0\0" before the block, and the marks II*\0, IIU\0, IIRO, IIRS, MM\0* and MMOR.
std::optional<TiffView> parse_tiff_header(std::span<uint8_t const> bytes);
// The directory's entries in order; entries of unknown types or outside the block are skipped.
std::vector<IfdEntry> read_ifd(TiffView const& view, uint64_t offset);
// The offsets of the first SubIFDs entry (LONG or IFD), at most 16.
std::vector<uint32_t> read_sub_ifd_offsets(TiffView const& view, std::span<IfdEntry const> entries);
// The width and length of a directory, both present and non-zero.
std::optional<PixelSize> ifd_dimensions(TiffView const& view, uint64_t offset);
// An ASCII entry's text, invalid UTF-8 replaced, NULs and white space trimmed; none when empty.
std::optional<std::string> read_ascii_value(TiffView const& view, IfdEntry const& entry);
// A LONG or SHORT entry's first value, inside the block.
std::optional<uint32_t> number_value(TiffView const& view, IfdEntry const& entry);
// The first entry of a tag (later entries of it never count), and its number value.
IfdEntry const* first_entry(std::span<IfdEntry const> entries, uint16_t tag);
std::optional<uint32_t> first_number(TiffView const& view, std::span<IfdEntry const> entries, uint16_t tag);
struct Rational {
    uint32_t numerator = 0;
    uint32_t denominator = 0;
};
// A RATIONAL or SRATIONAL entry's first value, both parts taken as unsigned.
std::optional<Rational> rational_value(TiffView const& view, IfdEntry const& entry);

std::optional<TiffMetadata> read_tiff_metadata(std::span<uint8_t const> bytes);
std::optional<ExifSummary> read_exif(std::span<uint8_t const> bytes);

// One digit after the decimal point, rounded, and a trailing ".0" dropped: 2.8, 8.
std::string format_one_decimal(double number);

} // namespace vumo::core
