#include "core/image/image_size.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace vumo::core {

namespace {

constexpr uint64_t max_exif_length = 65536;
constexpr uint64_t iso_media_read_length = 524288;
constexpr int max_chunks = 64;

uint32_t be32(std::span<uint8_t const> b, size_t at)
{
    return uint32_t { b[at] } << 24 | uint32_t { b[at + 1] } << 16 | uint32_t { b[at + 2] } << 8 | b[at + 3];
}

uint32_t le32(std::span<uint8_t const> b, size_t at)
{
    return uint32_t { b[at] } | uint32_t { b[at + 1] } << 8 | uint32_t { b[at + 2] } << 16
        | uint32_t { b[at + 3] } << 24;
}

uint32_t le24(std::span<uint8_t const> b, size_t at)
{
    return uint32_t { b[at] } | uint32_t { b[at + 1] } << 8 | uint32_t { b[at + 2] } << 16;
}

bool is_type(std::span<uint8_t const> b, size_t at, std::string_view type)
{
    return b.size() >= at + type.size() && std::memcmp(b.data() + at, type.data(), type.size()) == 0;
}

ImageFacts facts_of(PixelSize size, std::optional<uint16_t> orientation, std::optional<DateTaken> taken)
{
    PixelSize const shown = displayed_size(size, orientation);
    return { shown.width, shown.height, taken };
}

} // namespace

PixelSize displayed_size(PixelSize stored, std::optional<uint16_t> orientation)
{
    if (orientation && *orientation >= 5 && *orientation <= 8)
        return { stored.height, stored.width };
    return stored;
}

std::optional<std::vector<uint8_t>> read_file_range(
    FileReader& reader, uint64_t offset, uint64_t max_length, uint64_t end)
{
    if (offset > end)
        return std::nullopt;
    uint64_t const length = std::min(max_length, end - offset);
    if (length > (uint64_t { 1 } << 40))
        return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (!reader.seek(FileReader::Origin::Start, static_cast<int64_t>(offset)) || !reader.read_exact(bytes))
        return std::nullopt;
    return bytes;
}

std::optional<std::span<uint8_t const>> find_iso_box(std::span<uint8_t const> bytes, std::string_view type)
{
    for (size_t i = 0; i + 8 <= bytes.size(); ++i) {
        if (!is_type(bytes, i + 4, type))
            continue;
        uint32_t const size = be32(bytes, i);
        if (size >= 8 && size <= bytes.size() - i)
            return bytes.subspan(i + 8, size - 8);
    }
    return std::nullopt;
}

std::optional<ImageFacts> png_dimensions(FileReader& reader, std::span<uint8_t const> head, uint64_t file_length)
{
    if (head.size() < 24 || !is_type(head, 12, "IHDR"))
        return std::nullopt;
    uint32_t const width = be32(head, 16);
    uint32_t const height = be32(head, 20);
    if (width == 0 || height == 0)
        return std::nullopt;

    std::optional<TiffMetadata> metadata;
    uint64_t offset = 8;
    for (int chunk = 0; chunk < max_chunks; ++chunk) {
        auto const header = read_file_range(reader, offset, 8, file_length);
        if (!header || header->size() < 8)
            break;
        uint32_t const length = be32(*header, 0);
        if (is_type(*header, 4, "IDAT") || is_type(*header, 4, "IEND"))
            break;
        if (is_type(*header, 4, "eXIf") && length <= max_exif_length) {
            if (auto exif = read_file_range(reader, offset + 8, length, file_length))
                metadata = read_tiff_metadata(*exif);
            break;
        }
        offset += uint64_t { length } + 12;
    }
    if (!metadata)
        return ImageFacts { width, height, std::nullopt };
    return facts_of({ width, height }, metadata->orientation, metadata->taken);
}

std::optional<ImageFacts> webp_dimensions(FileReader& reader, uint64_t file_length)
{
    std::optional<PixelSize> size;
    std::optional<uint16_t> orientation;
    std::optional<DateTaken> taken;
    uint64_t offset = 12;
    for (int chunk = 0; chunk < max_chunks; ++chunk) {
        auto const header = read_file_range(reader, offset, 18, file_length);
        if (!header || header->size() < 8)
            break;
        uint32_t const chunk_size = le32(*header, 4);
        if (is_type(*header, 0, "EXIF") && chunk_size <= max_exif_length) {
            if (auto exif = read_file_range(reader, offset + 8, chunk_size, file_length)) {
                if (auto const metadata = read_tiff_metadata(*exif)) {
                    orientation = metadata->orientation;
                    taken = metadata->taken;
                }
            }
        } else if (is_type(*header, 0, "VP8X")) {
            if (header->size() < 18)
                return std::nullopt;
            size = PixelSize { 1 + le24(*header, 12), 1 + le24(*header, 15) };
        } else if (is_type(*header, 0, "VP8L") && !size) {
            auto const bits = read_file_range(reader, offset + 8, 5, file_length);
            if (!bits || bits->size() < 5 || (*bits)[0] != 0x2F)
                return std::nullopt;
            uint32_t const value = le32(*bits, 1);
            size = PixelSize { (value & 0x3FFF) + 1, ((value >> 14) & 0x3FFF) + 1 };
        } else if (is_type(*header, 0, "VP8 ") && !size) {
            auto const frame = read_file_range(reader, offset + 8, 10, file_length);
            if (!frame || frame->size() < 10 || (*frame)[3] != 0x9D || (*frame)[4] != 0x01 || (*frame)[5] != 0x2A)
                return std::nullopt;
            uint32_t const width = (uint32_t { (*frame)[6] } | uint32_t { (*frame)[7] } << 8) & 0x3FFF;
            uint32_t const height = (uint32_t { (*frame)[8] } | uint32_t { (*frame)[9] } << 8) & 0x3FFF;
            size = PixelSize { width, height };
        }
        offset += 8 + uint64_t { chunk_size } + (chunk_size & 1);
    }
    if (!size || size->width == 0 || size->height == 0)
        return std::nullopt;
    return facts_of(*size, orientation, taken);
}

std::optional<ImageFacts> iso_media_dimensions(FileReader& reader, uint64_t file_length)
{
    auto const bytes = read_file_range(reader, 0, iso_media_read_length, file_length);
    if (!bytes)
        return std::nullopt;
    auto const cmt1 = find_iso_box(*bytes, "CMT1");
    if (!cmt1)
        return std::nullopt;
    auto const main = read_tiff_metadata(*cmt1);
    if (!main || !main->size)
        return std::nullopt;
    std::optional<DateTaken> taken = main->taken;
    if (!taken) {
        if (auto const cmt2 = find_iso_box(*bytes, "CMT2"))
            if (auto const exif = read_tiff_metadata(*cmt2))
                taken = exif->taken;
    }
    return facts_of(*main->size, main->orientation, taken);
}

} // namespace vumo::core
