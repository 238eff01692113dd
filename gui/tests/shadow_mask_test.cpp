#include "gui/render/shadow_mask.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vumo::gui {
namespace {

TEST(ShadowMask, BoxWidthsBlurLikeTheGaussian)
{
    for (float sigma : { 0.5f, 1.0f, 2.5f, 4.0f, 10.0f, 24.0f }) {
        SCOPED_TRACE(sigma);
        float variance = 0;
        for (int w : box_widths_for(sigma)) {
            EXPECT_EQ(w % 2, 1) << "centred boxes";
            variance += float(w * w - 1) / 12;
        }
        // The widths step by two, so the variance lands within one step of sigma².
        EXPECT_NEAR(variance, sigma * sigma, 2 * sigma + 1);
    }
}

TEST(ShadowMask, WithoutBlurIsTheShapeItself)
{
    auto mask = make_shadow_mask({ 10, 6, Corners<float>::all(0), 0 });
    EXPECT_EQ(mask->margin, 0);
    EXPECT_EQ(mask->full_width, 10);
    EXPECT_EQ(mask->full_height, 6);
    for (int y = -1; y <= 6; ++y)
        for (int x = -1; x <= 10; ++x)
            EXPECT_EQ(mask->at(x, y), x >= 0 && x < 10 && y >= 0 && y < 6 ? 255 : 0) << x << "," << y;
}

TEST(ShadowMask, BlurSpreadsTheShapeWithoutLosingIt)
{
    auto mask = make_shadow_mask({ 20, 20, Corners<float>::all(4), 8 }, Slicing::Never);
    ASSERT_GT(mask->margin, 0);
    EXPECT_EQ(mask->full_width, 20 + 2 * mask->margin);
    double sum = 0;
    for (int y = 0; y < mask->full_height; ++y) {
        for (int x = 0; x < mask->full_width; ++x) {
            sum += mask->at(x, y) / 255.0;
            // Symmetric about both axes.
            EXPECT_EQ(mask->at(x, y), mask->at(mask->full_width - 1 - x, y));
            EXPECT_EQ(mask->at(x, y), mask->at(x, mask->full_height - 1 - y));
        }
    }
    // Blurring moves coverage around and keeps its total: the rounded square's area.
    double const area = 20.0 * 20 - 4 * (16 - 3.14159 * 4);
    EXPECT_NEAR(sum, area, area * 0.01);
    // Half way across the edge, half the coverage; the far margin nearly empty.
    int const edge = mask->margin;
    EXPECT_NEAR(mask->at(mask->full_width / 2, edge), 128, 12);
    EXPECT_LT(mask->at(mask->full_width / 2, 0), 3);
}

TEST(ShadowMask, NineSlicesDrawTheSameAsTheFullMask)
{
    struct {
        ShadowShape shape;
    } const cases[] = {
        { { 300, 120, { 8, 8, 8, 8 }, 16 } },
        { { 300, 120, { 0, 12, 4, 20 }, 6 } },
        { { 64, 400, { 999, 999, 999, 999 }, 10 } }, // radii that do not fit: a pill
        { { 200, 30, { 2, 2, 2, 2 }, 0 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shape.width << "x" << c.shape.height << " blur " << c.shape.blur);
        auto sliced = make_shadow_mask(c.shape);
        auto full = make_shadow_mask(c.shape, Slicing::Never);
        EXPECT_LT(size_t(sliced->width) * size_t(sliced->height), size_t(full->width) * size_t(full->height));
        ASSERT_EQ(sliced->full_width, full->full_width);
        ASSERT_EQ(sliced->full_height, full->full_height);
        int worst = 0;
        for (int y = 0; y < full->full_height; ++y)
            for (int x = 0; x < full->full_width; ++x)
                worst = std::max(worst, std::abs(int(sliced->at(x, y)) - int(full->at(x, y))));
        EXPECT_LE(worst, 1);

        // The slices tile the full mask's place once.
        auto slices = nine_slice(*sliced, 50, 70);
        std::vector<int> hits(size_t(full->full_width) * size_t(full->full_height));
        for (auto const& s : slices) {
            EXPECT_TRUE(s.source.width() == s.destination.width() || s.source.width() == 1);
            EXPECT_TRUE(s.source.height() == s.destination.height() || s.source.height() == 1);
            for (int y = s.destination.top; y < s.destination.bottom; ++y)
                for (int x = s.destination.left; x < s.destination.right; ++x)
                    ++hits[size_t(y - 70 + sliced->margin) * size_t(full->full_width)
                        + size_t(x - 50 + sliced->margin)];
        }
        EXPECT_TRUE(std::all_of(hits.begin(), hits.end(), [](int h) { return h == 1; }));
    }
}

TEST(ShadowMask, ShapesTooLargeToMakeCastNothing)
{
    // Round all the way: nothing to slice, and a full mask would take gigabytes.
    auto huge = make_shadow_mask({ 40'000, 40'000, Corners<float>::all(20'000), 8 });
    EXPECT_EQ(huge->full_width, 0);
    EXPECT_EQ(huge->at(100, 100), 0);
    EXPECT_TRUE(nine_slice(*huge, 0, 0).empty());
    // Huge but with small corners: sliced, and drawn.
    auto long_box = make_shadow_mask({ 40'000, 40'000, Corners<float>::all(8), 8 });
    EXPECT_EQ(long_box->full_width, 40'000 + 2 * long_box->margin);
    EXPECT_EQ(long_box->at(20'000, 20'000), 255);
}

TEST(ShadowMask, SpreadGrowsRadiiLikeStyleSheets)
{
    Corners<float> const r = spread_radii({ 0, 8, 1, 4 }, 4);
    EXPECT_FLOAT_EQ(r.top_left, 0); // a sharp corner stays sharp
    EXPECT_FLOAT_EQ(r.top_right, 12);
    EXPECT_NEAR(r.bottom_right, 1 + 4 * (1 - 0.421875f), 1e-4f);
    EXPECT_FLOAT_EQ(r.bottom_left, 8);
    EXPECT_EQ(spread_radii({ 2, 8, 0, 4 }, -3), (Corners<float> { 0, 5, 0, 1 }));
}

TEST(ShadowMask, CacheKeepsMasksWhileFramesUseThem)
{
    ShadowMaskCache cache;
    ShadowShape const shape { 40, 40, Corners<float>::all(4), 6 };
    auto first = cache.get(shape);
    EXPECT_EQ(cache.get(shape), first);
    for (int i = 0; i < 5; ++i) {
        cache.get(shape);
        cache.end_frame(2);
    }
    EXPECT_EQ(cache.size(), 1u);
    for (int i = 0; i < 3; ++i)
        cache.end_frame(2);
    EXPECT_EQ(cache.size(), 0u);
}

} // namespace
} // namespace vumo::gui
