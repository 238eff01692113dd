#include "core/tests/media_fixtures.h"
#include "platform/testing/child_process.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <zlib.h>

#include <fstream>
#include <iterator>

namespace vumo::core::test {

std::string media_fixture_path(std::string_view name)
{
    // The program lies in build\core; the fixtures in build\test-data\media.
    return to_utf8(vumo::test::program_beside_test(L"..\\test-data\\media\\")) + std::string(name);
}

std::vector<uint8_t> media_fixture(std::string_view name)
{
    std::ifstream file(to_wide_nul(media_fixture_path(name)).c_str(), std::ios::binary);
    EXPECT_TRUE(file) << "missing fixture " << name;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> png_declaring(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    auto put32 = [&](uint32_t v) {
        png.insert(png.end(), { uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v) });
    };
    auto chunk = [&](std::string_view type, std::vector<uint8_t> const& data) {
        put32(static_cast<uint32_t>(data.size()));
        std::vector<uint8_t> body(type.begin(), type.end());
        body.insert(body.end(), data.begin(), data.end());
        png.insert(png.end(), body.begin(), body.end());
        put32(static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
    };
    std::vector<uint8_t> header;
    for (uint32_t v : { width, height })
        header.insert(header.end(), { uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v) });
    header.insert(header.end(), { 8, 6, 0, 0, 0 });
    chunk("IHDR", header);
    chunk("IDAT", { 0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01 });
    chunk("IEND", {});
    return png;
}

RgbaPicture gradient_picture(uint32_t width, uint32_t height, uint8_t alpha)
{
    RgbaPicture picture { std::vector<uint8_t>(size_t { width } * height * 4), width, height };
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &picture.rgba[(size_t { y } * width + x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / std::max<uint32_t>(width - 1, 1));
            p[1] = static_cast<uint8_t>(y * 255 / std::max<uint32_t>(height - 1, 1));
            p[2] = static_cast<uint8_t>((x + y) % 256);
            p[3] = alpha;
        }
    }
    return picture;
}

} // namespace vumo::core::test
