#include "core/image/tiff_metadata.h"

#include "core/internal/decimal.h"
#include "core/model/lower_case.h"
#include "platform/utf.h"

#include <fmt/core.h>

#include <cmath>
#include <cstring>
#include <string_view>

namespace vumo::core {

namespace {

constexpr uint16_t tag_image_width = 256;
constexpr uint16_t tag_image_length = 257;
constexpr uint16_t tag_make = 271;
constexpr uint16_t tag_model = 272;
constexpr uint16_t tag_orientation = 274;
constexpr uint16_t tag_sub_ifds = 330;
constexpr uint16_t tag_exposure_time = 33434;
constexpr uint16_t tag_f_number = 33437;
constexpr uint16_t tag_exif_ifd = 34665;
constexpr uint16_t tag_iso_speed = 34855;
constexpr uint16_t tag_date_taken = 36867;
constexpr uint16_t tag_focal_length = 37386;
constexpr uint16_t tag_pixel_x = 40962;
constexpr uint16_t tag_pixel_y = 40963;
constexpr uint16_t tag_focal_length_35mm = 41989;
constexpr uint16_t tag_lens_model = 42036;

constexpr uint16_t type_ascii = 2;
constexpr uint16_t type_short = 3;
constexpr uint16_t type_long = 4;
constexpr uint16_t type_rational = 5;
constexpr uint16_t type_srational = 10;
constexpr uint16_t type_ifd = 13;

// Bytes per value of the accepted field types; 0 for the types that are skipped.
uint32_t type_size(uint16_t type)
{
    switch (type) {
    case 1: // BYTE
    case 2: // ASCII
    case 7: // UNDEFINED
        return 1;
    case 3: // SHORT
        return 2;
    case 4: // LONG
    case 9: // SLONG
    case 13: // IFD
        return 4;
    case 5: // RATIONAL
    case 10: // SRATIONAL
        return 8;
    default:
        return 0;
    }
}

bool inside(TiffView const& view, uint64_t at, uint64_t length)
{
    return at <= view.bytes.size() && view.bytes.size() - at >= length;
}

std::optional<PixelSize> size_of(std::optional<uint32_t> width, std::optional<uint32_t> height)
{
    if (!width || !height || *width == 0 || *height == 0)
        return std::nullopt;
    return PixelSize { *width, *height };
}

std::optional<DateTaken> parse_date(std::string_view text)
{
    if (text.size() < 10 || (text[4] != ':' && text[4] != '-') || (text[7] != ':' && text[7] != '-'))
        return std::nullopt;
    auto const year = internal::parse_decimal(text.substr(0, 4));
    auto const month = internal::parse_decimal(text.substr(5, 2));
    auto const day = internal::parse_decimal(text.substr(8, 2));
    if (!year || !month || !day || *year < 1800 || *year > 9999 || *month < 1 || *month > 12 || *day < 1 || *day > 31)
        return std::nullopt;
    return DateTaken { static_cast<uint16_t>(*year), static_cast<uint8_t>(*month), static_cast<uint8_t>(*day) };
}

// The directory at the u32 stored at an entry's value position; empty when that lies outside.
std::vector<IfdEntry> directory_at_value(TiffView const& view, IfdEntry const& entry)
{
    auto const offset = view.u32(entry.value_position);
    if (!offset)
        return {};
    return read_ifd(view, *offset);
}

// Rounds halves away from zero.
uint64_t round_half_away(double value) { return static_cast<uint64_t>(std::floor(value + 0.5)); }

} // namespace

std::optional<uint16_t> TiffView::u16(uint64_t at) const
{
    if (at > bytes.size() || bytes.size() - at < 2)
        return std::nullopt;
    uint16_t const a = bytes[at];
    uint16_t const b = bytes[at + 1];
    return static_cast<uint16_t>(little_endian ? a | (b << 8) : (a << 8) | b);
}

std::optional<uint32_t> TiffView::u32(uint64_t at) const
{
    if (at > bytes.size() || bytes.size() - at < 4)
        return std::nullopt;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        uint32_t const byte = bytes[at + (little_endian ? 3 - i : i)];
        value = value << 8 | byte;
    }
    return value;
}

std::optional<TiffView> parse_tiff_header(std::span<uint8_t const> bytes)
{
    if (bytes.size() >= 6 && std::memcmp(bytes.data(), "Exif\0\0", 6) == 0)
        bytes = bytes.subspan(6);
    if (bytes.size() < 4)
        return std::nullopt;
    auto is = [&](char const* mark) { return std::memcmp(bytes.data(), mark, 4) == 0; };
    if (is("II*\0") || is("IIU\0") || is("IIRO") || is("IIRS"))
        return TiffView { bytes, true };
    if (is("MM\0*") || is("MMOR"))
        return TiffView { bytes, false };
    return std::nullopt;
}

std::vector<IfdEntry> read_ifd(TiffView const& view, uint64_t offset)
{
    std::vector<IfdEntry> entries;
    auto const count = view.u16(offset);
    if (!count)
        return entries;
    for (uint32_t i = 0; i < *count; ++i) {
        uint64_t const at = offset + 2 + uint64_t { 12 } * i;
        if (!inside(view, at, 8))
            continue;
        uint16_t const tag = *view.u16(at);
        uint16_t const type = *view.u16(at + 2);
        uint32_t const count_of_values = *view.u32(at + 4);
        uint32_t const size = type_size(type);
        if (size == 0)
            continue;
        uint64_t const total = uint64_t { count_of_values } * size;
        IfdEntry entry { tag, type, count_of_values, at + 8 };
        if (total > 4) {
            auto const position = view.u32(at + 8);
            if (!position)
                continue;
            entry.value_position = *position;
        }
        entries.push_back(entry);
    }
    return entries;
}

std::vector<uint32_t> read_sub_ifd_offsets(TiffView const& view, std::span<IfdEntry const> entries)
{
    std::vector<uint32_t> offsets;
    IfdEntry const* entry = first_entry(entries, tag_sub_ifds);
    if (!entry || (entry->type != type_long && entry->type != type_ifd))
        return offsets;
    uint32_t const count = std::min<uint32_t>(entry->count, 16);
    for (uint32_t i = 0; i < count; ++i) {
        if (auto const offset = view.u32(entry->value_position + uint64_t { 4 } * i))
            offsets.push_back(*offset);
    }
    return offsets;
}

std::optional<PixelSize> ifd_dimensions(TiffView const& view, uint64_t offset)
{
    auto const entries = read_ifd(view, offset);
    return size_of(first_number(view, entries, tag_image_width), first_number(view, entries, tag_image_length));
}

IfdEntry const* first_entry(std::span<IfdEntry const> entries, uint16_t tag)
{
    for (auto const& entry : entries) {
        if (entry.tag == tag)
            return &entry;
    }
    return nullptr;
}

std::optional<uint32_t> first_number(TiffView const& view, std::span<IfdEntry const> entries, uint16_t tag)
{
    IfdEntry const* entry = first_entry(entries, tag);
    if (!entry)
        return std::nullopt;
    return number_value(view, *entry);
}

std::optional<uint32_t> number_value(TiffView const& view, IfdEntry const& entry)
{
    if (entry.type == type_long)
        return view.u32(entry.value_position);
    if (entry.type == type_short)
        return view.u16(entry.value_position);
    return std::nullopt;
}

std::optional<Rational> rational_value(TiffView const& view, IfdEntry const& entry)
{
    if (entry.type != type_rational && entry.type != type_srational)
        return std::nullopt;
    auto const numerator = view.u32(entry.value_position);
    auto const denominator = view.u32(entry.value_position + 4);
    if (!numerator || !denominator)
        return std::nullopt;
    return Rational { *numerator, *denominator };
}

std::optional<std::string> read_ascii_value(TiffView const& view, IfdEntry const& entry)
{
    if (entry.type != type_ascii || !inside(view, entry.value_position, entry.count))
        return std::nullopt;
    std::string_view const raw(reinterpret_cast<char const*>(view.bytes.data() + entry.value_position), entry.count);
    std::string const text = to_valid_utf8(raw);
    // Trim NULs and white space from both ends, one character at a time.
    std::vector<std::pair<size_t, char32_t>> characters;
    for (size_t i = 0; i < text.size();) {
        size_t const start = i;
        auto const c = decode_utf8(text, i, Surrogates::Reject);
        characters.emplace_back(start, c.value_or(0xFFFD));
    }
    auto const trimmed = [](char32_t c) { return c == 0 || is_white_space(c); };
    size_t first = 0;
    size_t last = characters.size();
    while (first < last && trimmed(characters[first].second))
        ++first;
    while (last > first && trimmed(characters[last - 1].second))
        --last;
    if (first == last)
        return std::nullopt;
    size_t const begin = characters[first].first;
    size_t const end = last < characters.size() ? characters[last].first : text.size();
    return text.substr(begin, end - begin);
}

std::optional<TiffMetadata> read_tiff_metadata(std::span<uint8_t const> bytes)
{
    auto const view = parse_tiff_header(bytes);
    if (!view || view->bytes.size() < 8)
        return std::nullopt;
    uint32_t const ifd0_offset = *view->u32(4);
    auto const ifd0 = read_ifd(*view, ifd0_offset);
    std::vector<IfdEntry> exif;
    if (IfdEntry const* pointer = first_entry(ifd0, tag_exif_ifd))
        exif = directory_at_value(*view, *pointer);

    TiffMetadata facts;
    if (auto const orientation = first_number(*view, ifd0, tag_orientation);
        orientation && *orientation >= 1 && *orientation <= 8)
        facts.orientation = static_cast<uint16_t>(*orientation);

    IfdEntry const* date = first_entry(exif, tag_date_taken);
    if (!date)
        date = first_entry(ifd0, tag_date_taken);
    if (date) {
        if (auto const text = read_ascii_value(*view, *date))
            facts.taken = parse_date(*text);
    }

    facts.size = size_of(first_number(*view, exif, tag_pixel_x), first_number(*view, exif, tag_pixel_y));
    if (!facts.size)
        facts.size = size_of(first_number(*view, ifd0, tag_pixel_x), first_number(*view, ifd0, tag_pixel_y));
    if (!facts.size) {
        // The largest picture of IFD0 and its sub-directories; a later one wins a tie.
        std::optional<PixelSize> best
            = size_of(first_number(*view, ifd0, tag_image_width), first_number(*view, ifd0, tag_image_length));
        for (uint32_t offset : read_sub_ifd_offsets(*view, ifd0)) {
            auto const candidate = ifd_dimensions(*view, offset);
            if (candidate
                && (!best
                    || uint64_t { candidate->width } * candidate->height >= uint64_t { best->width } * best->height))
                best = candidate;
        }
        facts.size = best;
    }
    return facts;
}

std::optional<ExifSummary> read_exif(std::span<uint8_t const> bytes)
{
    auto const view = parse_tiff_header(bytes);
    if (!view || view->bytes.size() < 8)
        return std::nullopt;
    auto const ifd0 = read_ifd(*view, *view->u32(4));
    // A block that is itself the EXIF directory (a CMT2 box) has no pointer to one.
    std::vector<IfdEntry> exif;
    if (IfdEntry const* pointer = first_entry(ifd0, tag_exif_ifd))
        exif = directory_at_value(*view, *pointer);
    else
        exif = ifd0;

    auto ascii = [&](std::span<IfdEntry const> entries, uint16_t tag) -> std::optional<std::string> {
        IfdEntry const* entry = first_entry(entries, tag);
        if (!entry)
            return std::nullopt;
        return read_ascii_value(*view, *entry);
    };

    ExifSummary summary;
    auto const make = ascii(ifd0, tag_make);
    auto const model = ascii(ifd0, tag_model);
    if (make && model)
        summary.camera = to_lower(*model).starts_with(to_lower(*make)) ? *model : fmt::format("{} {}", *make, *model);
    else if (make)
        summary.camera = make;
    else if (model)
        summary.camera = model;

    if (auto taken = ascii(exif, tag_date_taken)) {
        if (taken->size() >= 10 && (*taken)[4] == ':' && (*taken)[7] == ':') {
            (*taken)[4] = '-';
            (*taken)[7] = '-';
        }
        // Cut to "YYYY-MM-DD HH:MM" unless the cut would split a character.
        if (taken->size() > 16 && (static_cast<uint8_t>((*taken)[16]) & 0xC0) != 0x80)
            taken->resize(16);
        summary.taken = std::move(taken);
    }
    summary.lens = ascii(exif, tag_lens_model);

    std::vector<std::string> parts;
    if (IfdEntry const* entry = first_entry(exif, tag_exposure_time)) {
        if (auto const r = rational_value(*view, *entry); r && r->denominator != 0) {
            if (r->numerator == 0)
                parts.push_back("0 s");
            else if (r->numerator < r->denominator)
                parts.push_back(
                    fmt::format("1/{} s", round_half_away(static_cast<double>(r->denominator) / r->numerator)));
            else
                parts.push_back(
                    fmt::format("{} s", format_one_decimal(static_cast<double>(r->numerator) / r->denominator)));
        }
    }
    if (IfdEntry const* entry = first_entry(exif, tag_f_number)) {
        if (auto const r = rational_value(*view, *entry); r && r->denominator != 0)
            parts.push_back(
                fmt::format("f/{}", format_one_decimal(static_cast<double>(r->numerator) / r->denominator)));
    }
    if (auto const iso = first_number(*view, exif, tag_iso_speed))
        parts.push_back(fmt::format("ISO {}", *iso));
    if (auto const focal = first_number(*view, exif, tag_focal_length_35mm); focal && *focal != 0) {
        parts.push_back(fmt::format("{} mm", *focal));
    } else if (IfdEntry const* entry = first_entry(exif, tag_focal_length)) {
        if (auto const r = rational_value(*view, *entry); r && r->denominator != 0)
            parts.push_back(
                fmt::format("{} mm", format_one_decimal(static_cast<double>(r->numerator) / r->denominator)));
    }
    if (!parts.empty()) {
        std::string exposure;
        for (auto const& part : parts) {
            if (!exposure.empty())
                exposure += " \u00B7 ";
            exposure += part;
        }
        summary.exposure = std::move(exposure);
    }

    if (!summary.taken && !summary.camera && !summary.lens && !summary.exposure)
        return std::nullopt;
    return summary;
}

std::string format_one_decimal(double number)
{
    std::string text = fmt::format("{:.1f}", number);
    if (text.ends_with(".0"))
        text.resize(text.size() - 2);
    return text;
}

} // namespace vumo::core
