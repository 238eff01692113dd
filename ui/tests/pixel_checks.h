#pragma once

// Colour helpers for tests that check what a person would see in a drawn picture.

#include "ui/theme/theme.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vumo::ui::test {

// 0xRRGGBB, the form the pictures' pixels are read in.
inline uint32_t packed(Color c) { return static_cast<uint32_t>(pack(c)); }

// `top` laid over an opaque `page` by its alpha.
inline Color over(Color page, Color top)
{
    return { page.r + (top.r - page.r) * top.a, page.g + (top.g - page.g) * top.a, page.b + (top.b - page.b) * top.a,
        1 };
}

// Each channel within `tolerance` levels: anti-aliasing and blending round a little.
inline void expect_near_rgb(uint32_t got, uint32_t want, int tolerance)
{
    for (int shift : { 16, 8, 0 })
        EXPECT_NEAR(int((got >> shift) & 0xFF), int((want >> shift) & 0xFF), tolerance)
            << fmt::format("#{:06X} instead of #{:06X}", got, want);
}

} // namespace vumo::ui::test
