#include "core/image/image_dimensions.h"

#include "core/image/jpeg_header.h"

#include <cstring>

namespace vumo::core {

namespace {

constexpr uint64_t tiff_head_length = 262'144;

uint32_t le32(std::span<uint8_t const> b, size_t at)
{
    return uint32_t { b[at] } | uint32_t { b[at + 1] } << 8 | uint32_t { b[at + 2] } << 16
        | uint32_t { b[at + 3] } << 24;
}

uint32_t be32(std::span<uint8_t const> b, size_t at)
{
    return uint32_t { b[at] } << 24 | uint32_t { b[at + 1] } << 16 | uint32_t { b[at + 2] } << 8 | b[at + 3];
}

bool starts(std::span<uint8_t const> b, size_t at, std::string_view text)
{
    return b.size() >= at + text.size() && std::memcmp(b.data() + at, text.data(), text.size()) == 0;
}

std::optional<ImageFacts> from_jpeg(FileReader& reader, uint64_t start, uint64_t end)
{
    auto const header = read_jpeg_header(reader, start, end);
    if (!header || header->width == 0 || header->height == 0)
        return std::nullopt;
    ImageFacts facts { header->width, header->height, std::nullopt };
    if (header->tiff) {
        facts.taken = header->tiff->taken;
        PixelSize const shown = displayed_size({ facts.width, facts.height }, header->tiff->orientation);
        facts.width = shown.width;
        facts.height = shown.height;
    }
    return facts;
}

std::optional<ImageFacts> from_tiff(FileReader& reader, uint64_t length)
{
    auto const bytes = read_file_range(reader, 0, tiff_head_length, length);
    if (!bytes)
        return std::nullopt;
    auto const facts = read_tiff_metadata(*bytes);
    if (!facts || !facts->size)
        return std::nullopt;
    PixelSize const shown = displayed_size(*facts->size, facts->orientation);
    return ImageFacts { shown.width, shown.height, facts->taken };
}

} // namespace

std::optional<ImageFacts> read_image_dimensions(FileReader& reader)
{
    auto const length = reader.seek(FileReader::Origin::End, 0);
    if (!length)
        return std::nullopt;
    auto const head_bytes = read_file_range(reader, 0, 96, *length);
    if (!head_bytes)
        return std::nullopt;
    std::span<uint8_t const> const head(*head_bytes);
    size_t const n = head.size();
    if (n <= 1)
        return from_tiff(reader, *length);
    if (head[0] == 0xFF && head[1] == 0xD8)
        return from_jpeg(reader, 0, *length);
    if (starts(head, 0, "BM")) {
        auto const size = bmp_dimensions(head);
        if (!size)
            return std::nullopt;
        return ImageFacts { size->width, size->height, std::nullopt };
    }
    if (starts(head, 0, "GIF8")) {
        if (n < 10)
            return std::nullopt;
        uint32_t const width = uint32_t { head[6] } | uint32_t { head[7] } << 8;
        uint32_t const height = uint32_t { head[8] } | uint32_t { head[9] } << 8;
        if (width == 0 || height == 0)
            return std::nullopt;
        return ImageFacts { width, height, std::nullopt };
    }
    if (starts(head, 0, "\x89PNG"))
        return png_dimensions(reader, head, *length);
    if (starts(head, 0, "RIFF") && starts(head, 8, "WEBP"))
        return webp_dimensions(reader, *length);
    if (starts(head, 0, "FUJIFILMCCD-RAW")) {
        if (n < 92)
            return std::nullopt;
        uint64_t const offset = be32(head, 84);
        uint64_t const jpeg_length = be32(head, 88);
        return from_jpeg(reader, offset, std::min(offset + jpeg_length, *length));
    }
    if (starts(head, 4, "ftyp"))
        return iso_media_dimensions(reader, *length);
    return from_tiff(reader, *length);
}

std::optional<PixelSize> bmp_dimensions(std::span<uint8_t const> head)
{
    if (head.size() < 18)
        return std::nullopt;
    uint32_t width = 0;
    uint32_t height = 0;
    if (le32(head, 14) == 12) {
        if (head.size() < 22)
            return std::nullopt;
        width = uint32_t { head[18] } | uint32_t { head[19] } << 8;
        height = uint32_t { head[20] } | uint32_t { head[21] } << 8;
    } else {
        if (head.size() < 26)
            return std::nullopt;
        auto magnitude = [](uint32_t value) {
            int64_t const signed_value = static_cast<int32_t>(value);
            return static_cast<uint32_t>(signed_value < 0 ? -signed_value : signed_value);
        };
        width = magnitude(le32(head, 18));
        height = magnitude(le32(head, 22));
    }
    if (width == 0 || height == 0)
        return std::nullopt;
    return PixelSize { width, height };
}

std::vector<uint8_t> encode_dimensions_record(std::optional<ImageFacts> const& facts)
{
    std::vector<uint8_t> record(13, 0);
    record[0] = 1;
    if (!facts)
        return record;
    for (int i = 0; i < 4; ++i) {
        record[1 + i] = static_cast<uint8_t>(facts->width >> (8 * i));
        record[5 + i] = static_cast<uint8_t>(facts->height >> (8 * i));
    }
    if (facts->taken) {
        record[9] = static_cast<uint8_t>(facts->taken->year);
        record[10] = static_cast<uint8_t>(facts->taken->year >> 8);
        record[11] = facts->taken->month;
        record[12] = facts->taken->day;
    }
    return record;
}

std::optional<ImageFacts> decode_dimensions_record(std::span<uint8_t const> record)
{
    if (record.size() != 13 || record[0] != 1)
        return std::nullopt;
    ImageFacts facts { le32(record, 1), le32(record, 5), std::nullopt };
    uint16_t const year = static_cast<uint16_t>(record[9] | record[10] << 8);
    if (year != 0)
        facts.taken = DateTaken { year, record[11], record[12] };
    if (facts.width == 0 && facts.height == 0 && !facts.taken)
        return std::nullopt;
    return facts;
}

} // namespace vumo::core
