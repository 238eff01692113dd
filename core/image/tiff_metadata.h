#pragma once

// The few facts of a TIFF-structured block (EXIF data, a TIFF-based camera raw) that sizing a
// picture needs: its pixel size, orientation and date taken. Reads nothing beyond the bytes given.

#include <cstdint>
#include <optional>
#include <span>

namespace vumo::core {

struct DateTaken {
    uint16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;

    friend bool operator==(DateTaken const&, DateTaken const&) = default;
};

struct TiffMetadata {
    bool has_size = false;
    uint32_t width = 0; // both non-zero when has_size
    uint32_t height = 0;
    std::optional<uint16_t> orientation; // 1 to 8
    std::optional<DateTaken> taken; // years 1800 to 9999
};

// None when the bytes do not begin with a readable TIFF header. The EXIF pixel dimensions win
// over the image's width and length tags.
std::optional<TiffMetadata> read_tiff_metadata(std::span<uint8_t const> bytes);

} // namespace vumo::core
