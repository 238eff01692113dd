// Colours in hue, saturation and lightness; style refinements where the last one set wins; and
// element ids, whose text forms and global ids must not collide.

#include "gui/element/style.h"

#include "gui/element/color.h"
#include "gui/element/element_id.h"
#include "gui/element/styled.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace vumo::gui {
namespace {

TEST(Hsla, ConvertsFromAndBackToRgb)
{
    struct Case {
        uint32_t rgb;
        Hsla hsla;
    } const cases[] = {
        { 0xFF0000, { 0, 1, 0.5f, 1 } }, { 0x00FF00, { 1 / 3.0f, 1, 0.5f, 1 } },
        { 0x1B1B1B, { 0, 0, 27 / 255.0f, 1 } }, // a grey has no saturation
        { 0xFFFFFF, { 0, 0, 1, 1 } }, { 0xC2410C, { 0.04853f, 0.8835f, 0.40392f, 1 } },
        { 0x2B6FD6, { 0.60039f, 0.67589f, 0.50392f, 1 } }, // lightness above 0.5
        { 0xF9C21B, { 0.12538f, 0.94872f, 0.54118f, 1 } },
        { 0xFF00FF, { 5 / 6.0f, 1, 0.5f, 1 } }, // hue from red wraps past blue
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(fmt::format("{:06X}", c.rgb));
        Hsla const h = rgb(c.rgb);
        EXPECT_NEAR(h.h, c.hsla.h, 1e-4f);
        EXPECT_NEAR(h.s, c.hsla.s, 1e-4f);
        EXPECT_NEAR(h.l, c.hsla.l, 1e-4f);
        EXPECT_EQ(h.a, 1);
        Rgba const back = h.to_rgba();
        Rgba const expected = Rgba::from_hex((c.rgb << 8) | 0xFF);
        EXPECT_NEAR(back.r, expected.r, 0.5f / 255);
        EXPECT_NEAR(back.g, expected.g, 0.5f / 255);
        EXPECT_NEAR(back.b, expected.b, 0.5f / 255);
    }
    EXPECT_FLOAT_EQ(rgba(0x1B1B1B38).a, 0x38 / 255.0f);
}

TEST(StyleRefinement, TheLastSetPropertyWins)
{
    StyleBuilder base;
    base.flex().w(px(100)).p_x(px(12)).bg(rgb(0x111111)).text_color(rgb(0x222222)).text_size(px(12));
    StyleBuilder callers;
    callers.w(px(60)).text_size(px(14)).rounded(3);

    StyleRefinement merged = base.take();
    merged.merge(callers.take());
    Style style;
    style.refine(merged);
    EXPECT_EQ(style.display, Display::Flex);
    EXPECT_EQ(style.width, px(60)); // the caller's
    EXPECT_EQ(style.padding_left, px(12)); // kept: the caller did not set it
    EXPECT_EQ(style.padding_top, px(0)); // never set: the default
    EXPECT_EQ(style.radius_bottom_left, 3);
    EXPECT_EQ(style.background, rgb(0x111111));

    // Text inherits: a deeper refinement changes only what it sets.
    TextStyle text;
    text.refine(style.text);
    TextStyleRefinement deeper;
    deeper.font_weight = FontWeight::Bold;
    deeper.font_size = rems(1);
    text.refine(deeper);
    EXPECT_EQ(text.color, rgb(0x222222));
    EXPECT_EQ(text.font_weight, FontWeight::Bold);
    EXPECT_FLOAT_EQ(text.font_size_px(16), 16);
    EXPECT_FLOAT_EQ(text.line_height_px(16), 19.2f);

    // Rems become pixels for layout.
    Style sized;
    sized.width = rems(2.5f);
    EXPECT_EQ(sized.layout_style(16).width, px(40));
}

TEST(ElementId, TextFormsAndGlobalIdsStayApart)
{
    EXPECT_EQ(ElementId("tab").to_string(), "tab");
    EXPECT_EQ(ElementId("tab", 3).to_string(), "tab#3");

    GlobalElementId const root = GlobalElementId::root();
    GlobalElementId const ids[] = {
        root.child("tab"), root.child({ "tab", 3 }),
        root.child("tab#3"), // the same text, but a plain name
        root.child({ "tab", 4 }), root.child({ "tab", 0 }), root.child("strip").child({ "tab", 3 }),
        root.child({ "tab", 3 }).child("strip"), // the same ids the other way round
    };
    for (size_t i = 0; i < std::size(ids); ++i)
        for (size_t j = i + 1; j < std::size(ids); ++j)
            EXPECT_NE(ids[i], ids[j]) << i << " and " << j;
    EXPECT_EQ(GlobalElementId::from_path({ "strip", { "tab", 3 } }), root.child("strip").child({ "tab", 3 }));
}

} // namespace
} // namespace vumo::gui
