#pragma once

// A decoded picture as the program passes it between its parts: 8 bits a channel in red, green,
// blue, alpha order (alpha not premultiplied), rows from the top, no padding. The pixel bytes
// always hold exactly width × height × 4 bytes.

#include <cstdint>
#include <vector>

namespace vumo {

struct RgbaPicture {
    std::vector<uint8_t> rgba;
    uint32_t width = 0;
    uint32_t height = 0;

    friend bool operator==(RgbaPicture const&, RgbaPicture const&) = default;
};

} // namespace vumo
