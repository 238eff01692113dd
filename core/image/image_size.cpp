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

// Orientations 5 to 8 exchange the picture's axes.
ImageFacts turned(uint32_t width, uint32_t height, std::optional<uint16_t> orientation, std::optional<DateTaken> taken)
{
    if (orientation && *orientation >= 5 && *orientation <= 8)
        std::swap(width, height);
    return { width, height, taken };
}

// The first box of this type whose size fits inside `bytes`; its contents without the header.
std::optional<std::span<uint8_t const>> find_box(std::span<uint8_t const> bytes, std::string_view type)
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

} // namespace

std::optional<std::vector<uint8_t>> read_file_range(
    SeekableReader& reader, uint64_t offset, uint64_t max_length, uint64_t file_length)
{
    if (offset > file_length)
        return std::nullopt;
    uint64_t const length = std::min(max_length, file_length - offset);
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (!reader.seek(offset) || !reader.read_exact(bytes))
        return std::nullopt;
    return bytes;
}

std::optional<TiffMetadata> tiff_metadata_of_buffer(std::vector<uint8_t> bytes) { return read_tiff_metadata(bytes); }

std::optional<ImageFacts> png_image_size(SeekableReader& reader, std::span<uint8_t const> header, uint64_t file_length)
{
    if (header.size() < 24 || !is_type(header, 12, "IHDR"))
        return std::nullopt;
    uint32_t const width = be32(header, 16);
    uint32_t const height = be32(header, 20);
    if (width == 0 || height == 0)
        return std::nullopt;

    std::optional<TiffMetadata> metadata;
    uint64_t offset = 8;
    for (int chunk = 0; chunk < max_chunks; ++chunk) {
        auto const head = read_file_range(reader, offset, 8, file_length);
        if (!head || head->size() < 8)
            break;
        uint32_t const length = be32(*head, 0);
        if (is_type(*head, 4, "IDAT") || is_type(*head, 4, "IEND"))
            break;
        if (is_type(*head, 4, "eXIf") && length <= max_exif_length) {
            if (auto exif = read_file_range(reader, offset + 8, length, file_length))
                metadata = tiff_metadata_of_buffer(std::move(*exif));
            break;
        }
        offset += uint64_t { length } + 12;
    }
    if (!metadata)
        return ImageFacts { width, height, std::nullopt };
    return turned(width, height, metadata->orientation, metadata->taken);
}

std::optional<ImageFacts> webp_image_size(SeekableReader& reader, uint64_t file_length)
{
    std::optional<std::pair<uint32_t, uint32_t>> size;
    std::optional<uint16_t> orientation;
    std::optional<DateTaken> taken;
    uint64_t offset = 12;
    for (int chunk = 0; chunk < max_chunks; ++chunk) {
        auto const head = read_file_range(reader, offset, 18, file_length);
        if (!head || head->size() < 8)
            break;
        uint32_t const chunk_size = le32(*head, 4);
        if (is_type(*head, 0, "EXIF") && chunk_size <= max_exif_length) {
            if (auto exif = read_file_range(reader, offset + 8, chunk_size, file_length)) {
                if (auto const metadata = tiff_metadata_of_buffer(std::move(*exif))) {
                    orientation = metadata->orientation;
                    taken = metadata->taken;
                }
            }
        } else if (is_type(*head, 0, "VP8X")) {
            if (head->size() < 18)
                return std::nullopt;
            size = { 1 + le24(*head, 12), 1 + le24(*head, 15) };
        } else if (is_type(*head, 0, "VP8L") && !size) {
            auto const bits = read_file_range(reader, offset + 8, 5, file_length);
            if (!bits || bits->size() < 5 || (*bits)[0] != 0x2F)
                return std::nullopt;
            uint32_t const value = le32(*bits, 1);
            size = { (value & 0x3FFF) + 1, ((value >> 14) & 0x3FFF) + 1 };
            break;
        } else if (is_type(*head, 0, "VP8 ") && !size) {
            auto const frame = read_file_range(reader, offset + 8, 10, file_length);
            if (!frame || frame->size() < 10 || (*frame)[3] != 0x9D || (*frame)[4] != 0x01 || (*frame)[5] != 0x2A)
                return std::nullopt;
            uint32_t const width = (uint32_t { (*frame)[6] } | uint32_t { (*frame)[7] } << 8) & 0x3FFF;
            uint32_t const height = (uint32_t { (*frame)[8] } | uint32_t { (*frame)[9] } << 8) & 0x3FFF;
            size = { width, height };
            break;
        }
        offset += 8 + uint64_t { chunk_size } + (chunk_size & 1);
    }
    if (!size || size->first == 0 || size->second == 0)
        return std::nullopt;
    return turned(size->first, size->second, orientation, taken);
}

std::optional<ImageFacts> cr3_image_size(SeekableReader& reader, uint64_t file_length)
{
    auto const bytes = read_file_range(reader, 0, iso_media_read_length, file_length);
    if (!bytes || bytes->size() < 8)
        return std::nullopt;
    auto const cmt1 = find_box(*bytes, "CMT1");
    if (!cmt1)
        return std::nullopt;
    auto const main = read_tiff_metadata(*cmt1);
    if (!main)
        return std::nullopt;
    std::optional<DateTaken> taken = main->taken;
    if (!taken) {
        if (auto const cmt2 = find_box(*bytes, "CMT2"))
            if (auto const exif = read_tiff_metadata(*cmt2))
                taken = exif->taken;
    }
    if (!main->has_size)
        return std::nullopt;
    return turned(main->width, main->height, main->orientation, taken);
}

} // namespace vumo::core
