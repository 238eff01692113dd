#pragma once

// What the Direct2D tests share: COM for the test's lifetime, an offscreen target (skipping the
// test where Direct2D cannot run: under Wine without an X display), and pixels read with a
// tolerance.

#include "gui/render/d2d/d2d_renderer.h"
#include "gui/render/d2d/offscreen_target.h"
#include "gui/render/image.h"
#include "gui/render/wic_image.h"
#include "platform/com_ptr.h"
#include "platform/utf.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

namespace vumo::gui::test {

// Direct2D under Wine draws through OpenGL on the X display, even offscreen.
inline bool display_missing()
{
    if (!running_under_wine())
        return false;
    wchar_t value[256];
    return GetEnvironmentVariableW(L"DISPLAY", value, 256) == 0;
}

// Straight 8-bit colour, as a test writes it down.
struct Rgba8 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    friend bool operator==(Rgba8, Rgba8) = default;
    friend void PrintTo(Rgba8 const& c, std::ostream* out)
    {
        *out << fmt::format("rgba({}, {}, {}, {})", c.r, c.g, c.b, c.a);
    }
};

// The premultiplied pixel at (x, y), un-premultiplied.
inline Rgba8 pixel(RasterImage const& image, uint32_t x, uint32_t y)
{
    uint8_t const* p = image.pixels.data() + (size_t(y) * image.width + x) * 4;
    Rgba8 c { p[2], p[1], p[0], p[3] };
    if (c.a > 0 && c.a < 255) {
        auto straight = [&](uint8_t v) { return static_cast<uint8_t>(std::min(255, (v * 255 + c.a / 2) / c.a)); };
        c = { straight(c.r), straight(c.g), straight(c.b), c.a };
    }
    return c;
}

inline int channel_distance(Rgba8 a, Rgba8 b)
{
    return std::max({ std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a) });
}

inline ::testing::AssertionResult near_colour(Rgba8 actual, Rgba8 expected, int tolerance)
{
    if (channel_distance(actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ::testing::PrintToString(actual) << " is not within " << tolerance << " of "
                                         << ::testing::PrintToString(expected);
}

inline Rgba to_rgba(Rgba8 c) { return { c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f }; }

// A renderer on an offscreen target, or a skip where Direct2D cannot draw.
#define VUMO_MAKE_OFFSCREEN_RENDERER(renderer, options)                                                     \
    do {                                                                                                    \
        auto vumo_target_ = ::vumo::gui::OffscreenTarget::create();                                         \
        if (!vumo_target_ && ::vumo::gui::test::display_missing())                                          \
            GTEST_SKIP() << "Direct2D needs an X display under Wine: " << vumo_target_.error().to_string(); \
        ASSERT_TRUE(vumo_target_) << vumo_target_.error().to_string();                                      \
        renderer = std::make_unique<::vumo::gui::D2dRenderer>(std::move(*vumo_target_), options);           \
    } while (false)

// How far two pictures of the same size are apart, channel by channel of premultiplied pixels.
struct Difference {
    int max = 0;
    double mean = 0; // over every channel of every pixel
    double share_over = 0; // of pixels with a channel further apart than the threshold
    uint32_t worst_x = 0;
    uint32_t worst_y = 0;
};

inline Difference compare(RasterImage const& a, RasterImage const& b, int threshold)
{
    Difference d;
    if (a.width != b.width || a.height != b.height || !a.is_valid() || !b.is_valid()) {
        d.max = 255;
        d.mean = 255;
        d.share_over = 1;
        return d;
    }
    uint64_t sum = 0;
    uint64_t over = 0;
    for (uint32_t y = 0; y < a.height; ++y)
        for (uint32_t x = 0; x < a.width; ++x) {
            size_t const i = (size_t(y) * a.width + x) * 4;
            int worst = 0;
            for (size_t c = 0; c < 4; ++c) {
                int const delta = std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c]));
                sum += uint64_t(delta);
                worst = std::max(worst, delta);
            }
            if (worst > threshold)
                ++over;
            if (worst > d.max) {
                d.max = worst;
                d.worst_x = x;
                d.worst_y = y;
            }
        }
    double const pixels = double(a.width) * a.height;
    d.mean = double(sum) / (pixels * 4);
    d.share_over = double(over) / pixels;
    return d;
}

// White where two pictures differ by more than the threshold, grey in proportion below it.
inline RasterImage difference_image(RasterImage const& a, RasterImage const& b, int threshold)
{
    RasterImage out = a;
    if (a.pixels.size() != b.pixels.size())
        return out;
    for (size_t i = 0; i < out.pixels.size(); i += 4) {
        int worst = 0;
        for (size_t c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])));
        uint8_t const v = worst > threshold ? 255 : uint8_t(worst * 200 / std::max(threshold, 1));
        out.pixels[i] = out.pixels[i + 1] = out.pixels[i + 2] = v;
        out.pixels[i + 3] = 255;
    }
    return out;
}

// Where tests leave pictures for a person to look at: $VUMO_ARTIFACTS, else the build tree's
// "artifacts" folder (the harness maps the build tree as drive V:), else the current folder.
inline std::string artifacts_dir()
{
    wchar_t value[1024];
    DWORD const n = GetEnvironmentVariableW(L"VUMO_ARTIFACTS", value, 1024);
    std::wstring dir;
    if (n > 0 && n < 1024)
        dir.assign(value, n);
    else if (GetFileAttributesW(L"V:\\CMakeCache.txt") != INVALID_FILE_ATTRIBUTES)
        dir = L"V:\\artifacts";
    else
        dir = L"artifacts";
    CreateDirectoryW(dir.c_str(), nullptr);
    return to_utf8(dir);
}

// Saves a picture beside the test's others; failures name the file.
inline std::string save_artifact(RasterImage const& image, std::string const& name)
{
    std::string const path = artifacts_dir() + "\\" + name + ".png";
    auto const written = write_png(image, path);
    return written ? path : "(not saved: " + written.error().to_string() + ")";
}

inline RasterImage read_frame(D2dRenderer& renderer)
{
    auto& target = static_cast<OffscreenTarget&>(renderer.target());
    auto pixels = target.read_pixels();
    EXPECT_TRUE(pixels) << pixels.error().to_string();
    return pixels ? std::move(*pixels) : RasterImage {};
}

} // namespace vumo::gui::test
