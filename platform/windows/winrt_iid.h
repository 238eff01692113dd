#pragma once

// The interface ids of Windows Runtime generic interfaces (IAsyncOperation<T> and their handlers)
// are not written down anywhere a program can include: they are derived from the interface's type
// signature by a name-based UUID (SHA-1 over a fixed namespace id and the signature text).

#include <array>
#include <cstdint>
#include <string_view>

namespace vumo::windows {

struct GuidParts {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    std::array<uint8_t, 8> data4 {};

    friend bool operator==(GuidParts const&, GuidParts const&) = default;
};

// The id of the parameterized interface with this signature, such as
// "pinterface({9fc2b0bb-e446-4e7f-944a-a8dcf01e63fe};u4)".
GuidParts parameterized_interface_id(std::string_view signature);

std::array<uint8_t, 20> sha1(std::string_view bytes);

} // namespace vumo::windows
