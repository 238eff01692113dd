// Text through Direct2D: a line cut with "…" at a given width, drawn with glyph runs and from the
// text bitmap cache, compared with the CPU renderer's picture of the same line.

#include "gui/render/cpu/cpu_renderer.h"
#include "gui/render/d2d/d2d_renderer.h"
#include "gui/tests/d2d_support.h"
#include "gui/text/dwrite_glyph_rasterizer.h"
#include "gui/text/dwrite_text_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::gui {
namespace {

using test::pixel;
using test::to_rgba;

Size const g_viewport { 240, 60 };

// Renderers for the suite, with and without the text bitmap cache: making a Direct2D device takes
// a second or two under Wine.
class D2dText : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_com = std::make_unique<ComApartment>();
        auto created = DWriteTextSystem::create();
        if (!created) {
            s_error = created.error().to_string();
            return;
        }
        s_text = std::move(*created);
        for (auto cache : { TextBitmapCache::Off, TextBitmapCache::On }) {
            auto target = OffscreenTarget::create();
            if (!target) {
                s_error = target.error().to_string();
                s_display_error = true;
                return;
            }
            s_renderers[cache == TextBitmapCache::On] = std::make_unique<D2dRenderer>(
                std::move(*target), D2dRendererOptions { font_faces_of(*s_text), {}, cache });
        }
    }
    static void TearDownTestSuite()
    {
        for (auto& renderer : s_renderers)
            renderer.reset();
        s_text.reset();
        s_com.reset();
    }
    void SetUp() override
    {
        if (s_display_error && test::display_missing())
            GTEST_SKIP() << "Direct2D needs an X display under Wine: " << s_error;
        ASSERT_TRUE(s_text && s_renderers[0] && s_renderers[1]) << s_error;
        m_text = s_text.get();
    }

    std::shared_ptr<ShapedLine const> shape(std::string_view text, float size, std::string_view family = "DejaVu Sans")
    {
        TextRun run;
        run.len_bytes = uint32_t(text.size());
        run.font.family = SharedString(family);
        run.color = black();
        return std::make_shared<ShapedLine const>(m_text->shape_line(text, size, { &run, 1 }));
    }

    static void push_line(Scene& scene, std::shared_ptr<ShapedLine const> const& line, Point origin, Rgba color)
    {
        for (uint32_t i = 0; i < line->runs.size(); ++i)
            scene.push(GlyphRun { origin, color, line, i }, ContentMask { { {}, g_viewport } });
    }

    static Scene on_white(std::vector<std::pair<std::shared_ptr<ShapedLine const>, Point>> const& lines)
    {
        Scene scene;
        Quad ground;
        ground.bounds = { {}, g_viewport };
        ground.background = { 1, 1, 1, 1 };
        scene.push(ground, ContentMask { ground.bounds });
        for (auto const& [line, origin] : lines)
            push_line(scene, line, origin, { 0, 0, 0, 1 });
        return scene;
    }

    RasterImage draw_d2d(Scene const& scene, TextBitmapCache cache, float scale = 1)
    {
        auto& renderer = *s_renderers[cache == TextBitmapCache::On];
        renderer.draw(scene, g_viewport, scale);
        EXPECT_TRUE(renderer.last_result()) << renderer.last_result().error().to_string();
        return test::read_frame(renderer);
    }

    RasterImage draw_cpu(Scene const& scene, float scale = 1)
    {
        DWriteGlyphRasterizer rasterizer(*m_text);
        CpuRenderer cpu;
        cpu.set_glyph_rasterizer(&rasterizer);
        cpu.draw(scene, g_viewport, scale);
        return to_raster_image(cpu.frame());
    }

    // The last column with ink darker than light grey, or -1.
    static int last_ink(RasterImage const& image)
    {
        int last = -1;
        for (uint32_t y = 0; y < image.height; ++y)
            for (uint32_t x = 0; x < image.width; ++x)
                if (pixel(image, x, y).r < 200)
                    last = std::max(last, int(x));
        return last;
    }

    static inline std::unique_ptr<ComApartment> s_com;
    static inline std::unique_ptr<DWriteTextSystem> s_text;
    static inline std::unique_ptr<D2dRenderer> s_renderers[2]; // without, with the cache
    static inline std::string s_error;
    static inline bool s_display_error = false;
    DWriteTextSystem* m_text = nullptr;
};

TEST_F(D2dText, TruncatedLineEndsInAnEllipsisWithinTheWidth)
{
    auto const full = shape("Quarterly report for the board (final).xlsx", 13);
    ASSERT_GT(full->width, 200);
    float const max_width = 120;
    auto const cut = std::make_shared<ShapedLine const>(m_text->truncate(*full, max_width));
    ASSERT_TRUE(cut->text.view().ends_with("\xE2\x80\xA6")) << cut->text.view();
    Point const origin { 4, 30 };
    Scene const scene = on_white({ { cut, origin } });

    for (auto cache : { TextBitmapCache::Off, TextBitmapCache::On }) {
        SCOPED_TRACE(cache == TextBitmapCache::On ? "from the text bitmap cache" : "as glyph runs");
        auto const image = draw_d2d(scene, cache);
        int const last = last_ink(image);
        EXPECT_LE(last, int(origin.x + max_width) + 1) << test::save_artifact(image, "d2d-truncated");
        EXPECT_GE(last, int(origin.x + cut->width) - 3) << "the ellipsis reaches the end of the cut line";
        // The three dots: dark ink on the baseline in the last few pixels, none above them.
        int darkest = 255;
        for (int x = last - 8; x <= last; ++x)
            for (int y = int(origin.y) - 2; y <= int(origin.y); ++y)
                darkest = std::min<int>(darkest, pixel(image, uint32_t(x), uint32_t(y)).r);
        EXPECT_LT(darkest, 120);
        for (int x = last - 8; x <= last; ++x)
            for (int y = int(origin.y) - 9; y <= int(origin.y) - 5; ++y)
                EXPECT_GT(pixel(image, uint32_t(x), uint32_t(y)).r, 200) << x << "," << y;

        // The CPU renderer draws the same line from DirectWrite's glyph masks.
        auto const reference = draw_cpu(scene);
        auto const d = test::compare(reference, image, 48);
        EXPECT_LT(d.mean, 2.0) << test::save_artifact(reference, "cpu-truncated");
        EXPECT_LT(d.share_over, 0.02);
    }
}

// The ink of a band of rows on white: where it lies and how much of it there is.
struct Ink {
    int left = 1 << 30;
    int right = -1;
    int top = 1 << 30;
    int bottom = -1;
    double amount = 0; // darkness summed over pixels, 1 for a black pixel
};

Ink ink_in(RasterImage const& image, uint32_t top, uint32_t bottom)
{
    Ink ink;
    for (uint32_t y = top; y < bottom; ++y)
        for (uint32_t x = 0; x < image.width; ++x) {
            auto const p = pixel(image, x, y);
            int const dark = 255 - std::min({ int(p.r), int(p.g), int(p.b) });
            if (dark < 32)
                continue;
            ink.left = std::min(ink.left, int(x));
            ink.right = std::max(ink.right, int(x));
            ink.top = std::min(ink.top, int(y));
            ink.bottom = std::max(ink.bottom, int(y));
            ink.amount += dark / 255.0;
        }
    return ink;
}

TEST_F(D2dText, BitmapCacheDrawsWhatGlyphRunsDraw)
{
    // Latin, CJK and an emoji from the system's fallback fonts, at pens between pixels.
    auto const latin = shape("Invoice 2026-12.pdf", 14);
    auto const mixed = shape("Notes \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x98\x80 done", 15);
    auto const small = shape("12 items, 3 selected", 11);
    Scene const scene = on_white({ { latin, { 3.3f, 16 } }, { mixed, { 10.6f, 36 } }, { small, { 120.25f, 52 } } });
    for (float scale : { 1.0f, 1.25f }) {
        SCOPED_TRACE(fmt::format("scale {}", scale));
        auto const direct = draw_d2d(scene, TextBitmapCache::Off, scale);
        auto const cached = draw_d2d(scene, TextBitmapCache::On, scale);
        // Each line's ink in the same place, give or take a pixel, and about as much of it (the
        // two paths blend glyph edges with different gamma, so weights differ a little).
        uint32_t const bands[][2] = { { 0, 20 }, { 21, 42 }, { 43, 60 } };
        for (auto const& band : bands) {
            SCOPED_TRACE(fmt::format("rows {} to {}", band[0], band[1]));
            auto const a = ink_in(direct, uint32_t(band[0] * scale), uint32_t(band[1] * scale));
            auto const b = ink_in(cached, uint32_t(band[0] * scale), uint32_t(band[1] * scale));
            ASSERT_GE(a.right, 0) << "no ink drawn directly";
            EXPECT_NEAR(a.left, b.left, 1);
            EXPECT_NEAR(a.right, b.right, 1);
            EXPECT_NEAR(a.top, b.top, 1);
            EXPECT_NEAR(a.bottom, b.bottom, 1);
            EXPECT_NEAR(b.amount / a.amount, 1.0, 0.3)
                << test::save_artifact(direct, "text-direct") << " vs " << test::save_artifact(cached, "text-cached");
        }
    }
}

TEST_F(D2dText, CachedLinesLeaveWithTheirText)
{
    std::unique_ptr<D2dRenderer> renderer;
    VUMO_MAKE_OFFSCREEN_RENDERER(renderer, (D2dRendererOptions { font_faces_of(*m_text), {}, TextBitmapCache::On }));
    auto first = shape("first line", 12);
    auto second = shape("second line", 12);
    renderer->draw(on_white({ { first, { 2, 14 } }, { second, { 2, 34 } } }), g_viewport, 1);
    EXPECT_EQ(renderer->cached_text_lines(), 2u);
    // Drawn again at the same pens: copied, not made again.
    renderer->draw(on_white({ { first, { 2, 14 } }, { second, { 2, 34 } } }), g_viewport, 1);
    EXPECT_EQ(renderer->cached_text_lines(), 2u);
    // The second line gone from the frames: after two frames without it, its bitmap goes.
    second.reset();
    renderer->draw(on_white({ { first, { 2, 14 } } }), g_viewport, 1);
    renderer->draw(on_white({ { first, { 2, 14 } } }), g_viewport, 1);
    EXPECT_EQ(renderer->cached_text_lines(), 1u);
}

} // namespace
} // namespace vumo::gui
