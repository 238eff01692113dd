#pragma once

// The media test files (core/tests/data/media, copied beside the test programs by CTest's set-up
// step) and pictures made in memory.

#include "platform/rgba_picture.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::core::test {

// The full path of a fixture file.
std::string media_fixture_path(std::string_view name);
// Its bytes; a test fails when it cannot be read.
std::vector<uint8_t> media_fixture(std::string_view name);

// A PNG file that declares a size (8-bit RGBA) but holds next to no pixel data: for the checks
// made before a picture is decoded.
std::vector<uint8_t> png_declaring(uint32_t width, uint32_t height);

// A picture whose pixels change from corner to corner, so that a turn or a mirror shows.
RgbaPicture gradient_picture(uint32_t width, uint32_t height, uint8_t alpha = 255);

} // namespace vumo::core::test
