#include "core/image/jpeg_header.h"

#include "core/image/image_size.h"

#include <cstring>

namespace vumo::core {

std::optional<JpegHeader> read_jpeg_header(FileReader& reader, uint64_t start, uint64_t end)
{
    auto const soi = read_file_range(reader, start, 2, end);
    if (!soi || soi->size() != 2 || (*soi)[0] != 0xFF || (*soi)[1] != 0xD8)
        return std::nullopt;
    uint64_t position = start + 2;
    std::optional<TiffMetadata> exif;
    for (int code = 0; code < 128; ++code) {
        auto const head = read_file_range(reader, position, 4, end);
        if (!head || head->size() < 2 || (*head)[0] != 0xFF)
            return std::nullopt;
        uint8_t const marker = (*head)[1];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            position += 2;
            continue;
        }
        if (marker == 0xFF) {
            position += 1;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA)
            return std::nullopt;
        if (head->size() < 4)
            return std::nullopt;
        uint32_t const length = uint32_t { (*head)[2] } << 8 | (*head)[3];
        if (length < 2)
            return std::nullopt;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            auto const frame = read_file_range(reader, position + 4, 6, end);
            if (!frame || frame->size() != 6)
                return std::nullopt;
            JpegHeader header;
            header.tiff = exif;
            header.height = uint32_t { (*frame)[1] } << 8 | (*frame)[2];
            header.width = uint32_t { (*frame)[3] } << 8 | (*frame)[4];
            header.components = (*frame)[5];
            header.frame_code = marker;
            return header;
        }
        if (marker == 0xE1 && !exif) {
            auto const data = read_file_range(reader, position + 4, length - 2, end);
            if (!data)
                return std::nullopt;
            if (data->size() >= 6 && std::memcmp(data->data(), "Exif\0\0", 6) == 0)
                exif = read_tiff_metadata(*data);
        }
        position += uint64_t { length } + 2;
    }
    return std::nullopt;
}

} // namespace vumo::core
