// Layouts of the window's frame checked against bounds worked out by hand: the title bar row, the
// pane column with its gutter, and buttons whose labels truncate, plus the parts of the box
// model they lean on (gaps, wrapping, insets, snapping to device pixels).

#include "gui/layout/layout_engine.h"

#include "gui/tests/printers.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vumo::gui {
namespace {

// A test tree: a named box with its style, children, and for a leaf the size of its content
// (one line of text, say, which is as wide at its narrowest as at its widest).
struct Box {
    std::string name;
    LayoutStyle style;
    std::vector<Box> children;
    std::optional<Size> content;

    Box& flex()
    {
        style.display = Display::Flex;
        return *this;
    }
    Box& column()
    {
        style.display = Display::Flex;
        style.direction = FlexDirection::Column;
        return *this;
    }
    Box& w(Length l)
    {
        style.width = l;
        return *this;
    }
    Box& h(Length l)
    {
        style.height = l;
        return *this;
    }
    Box& size(float width, float height) { return w(px(width)).h(px(height)); }
    Box& min_w(Length l)
    {
        style.min_width = l;
        return *this;
    }
    Box& min_h(Length l)
    {
        style.min_height = l;
        return *this;
    }
    Box& max_w(Length l)
    {
        style.max_width = l;
        return *this;
    }
    Box& flex_item(float grow, float shrink, Length basis)
    {
        style.flex_grow = grow;
        style.flex_shrink = shrink;
        style.flex_basis = basis;
        return *this;
    }
    Box& items(AlignItems a)
    {
        style.align_items = a;
        return *this;
    }
    Box& justify(JustifyContent j)
    {
        style.justify_content = j;
        return *this;
    }
    Box& gap(float x, float y)
    {
        style.gap = { px(x), px(y) };
        return *this;
    }
    Box& wrap()
    {
        style.wrap = FlexWrap::Wrap;
        return *this;
    }
    Box& padding(float top, float right, float bottom, float left)
    {
        style.padding = { px(top), px(right), px(bottom), px(left) };
        return *this;
    }
    Box& margin(float top, float right, float bottom, float left)
    {
        style.margin = { px(top), px(right), px(bottom), px(left) };
        return *this;
    }
    Box& border(float width)
    {
        style.border_widths = Edges<float>::all(width);
        return *this;
    }
    Box& absolute(Edges<Length> inset)
    {
        style.position = Position::Absolute;
        style.inset = inset;
        return *this;
    }
    Box& relative(Edges<Length> inset)
    {
        style.position = Position::Relative;
        style.inset = inset;
        return *this;
    }
    Box& clip()
    {
        style.overflow = { Overflow::Hidden, Overflow::Hidden };
        return *this;
    }
    Box& aspect(float ratio)
    {
        style.aspect_ratio = ratio;
        return *this;
    }
    Box& hidden()
    {
        style.display = Display::None;
        return *this;
    }
    Box& text(float width, float height)
    {
        content = Size { width, height };
        return *this;
    }
    Box& with(std::vector<Box> boxes)
    {
        children = std::move(boxes);
        return *this;
    }
};

Box box(std::string name) { return Box { std::move(name), {}, {}, {} }; }

Edges<Length> const unset {};
Edges<Length> inset(Length top, Length right, Length bottom, Length left) { return { top, right, bottom, left }; }

LayoutId build(LayoutEngine& engine, Box const& b, std::map<std::string, LayoutId>& ids)
{
    LayoutId id;
    if (b.content) {
        Size const content = *b.content;
        id = engine.add_measured_node(b.style, [content](KnownSize known, AvailableSize) {
            return Size { known.width.value_or(content.width), known.height.value_or(content.height) };
        });
    } else {
        std::vector<LayoutId> children;
        for (auto const& child : b.children)
            children.push_back(build(engine, child, ids));
        id = engine.add_node(b.style, children);
    }
    if (!b.name.empty())
        ids[b.name] = id;
    return id;
}

struct Expect {
    char const* name;
    Bounds bounds;
};

struct Case {
    char const* what;
    Size viewport;
    float scale;
    Box root;
    std::vector<Expect> expected;
};

Bounds at(float x, float y, float w, float h) { return { { x, y }, { w, h } }; }

// A 32 x 32 icon button that keeps its size in a row.
Box button(std::string name) { return box(std::move(name)).size(32, 32).flex_item(0, 0, automatic()); }

// The title bar row at 100 % scale: drag areas, the workspaces button and its end gap, a tab
// strip whose tabs want 600 px, the all-tabs and new-tab buttons, the growing drag area and the
// right-hand group (tab-layout button, caption buttons after an 8 px padding, end area).
Box title_row()
{
    auto band = [](std::string name, Length top, Length bottom) {
        return box(std::move(name)).absolute(inset(top, px(116), bottom, px(0))).h(px(8));
    };
    auto drag = [](std::string name, float width) {
        return box(std::move(name)).w(px(width)).h(percent(100)).flex_item(0, 0, automatic());
    };
    auto measuring
        = [](std::string name) { return box(std::move(name)).absolute(unset).w(percent(100)).h(percent(100)); };
    return box("title-row")
        .flex()
        .items(AlignItems::Center)
        .h(px(48))
        .flex_item(0, 0, automatic())
        .with({
            measuring("row-width"),
            band("title-band-top", px(0), automatic()),
            band("title-band-bottom", automatic(), px(0)),
            drag("title-start", 8),
            button("workspaces"),
            drag("title-ws-end", 4),
            box("strip").flex().min_w(px(0)).clip().h(px(32)).with({ box("tabs").text(600, 32) }),
            button("all-tabs"),
            button("strip-new-tab"),
            box("title-drag").flex_item(1, 1, percent(0)).min_w(px(48)).h(percent(100)),
            box("title-end-group")
                .flex()
                .items(AlignItems::Center)
                .h(percent(100))
                .flex_item(0, 0, automatic())
                .with({
                    measuring("end-width"),
                    button("tab-layout"),
                    box("caption")
                        .flex()
                        .gap(2, 0)
                        .padding(0, 0, 0, 8)
                        .with({ button("minimize"), button("maximize"), button("close") }),
                    drag("title-end", 8),
                }),
        });
}

// The pane area of a two-pane tab beside a 248 px sidebar: first pane 524 px (the share worked
// out for a 1600 px window with a 300 px preview and a 4 px gap), the zero-width gutter with its
// hit area reaching 8 px to the left, the growing second pane, and the preview column.
Box pane_area()
{
    return box("window")
        .flex()
        .h(percent(100))
        .with({
            box("sidebar").w(px(248)).h(percent(100)).flex_item(0, 0, automatic()),
            box("pane-column")
                .column()
                .flex_item(1, 1, px(0))
                .min_w(px(0))
                .h(percent(100))
                .with({
                    box("two-pane-row")
                        .flex()
                        .relative(unset)
                        .flex_item(1, 1, px(0))
                        .min_h(px(0))
                        .w(percent(100))
                        .with({
                            box("first-pane").w(px(524)).h(percent(100)).flex_item(0, 0, automatic()),
                            box("gutter")
                                .relative(unset)
                                .w(px(0))
                                .h(percent(100))
                                .with({
                                    box("gutter-hit")
                                        .absolute(inset(px(0), automatic(), px(4), px(-8)))
                                        .w(px(12))
                                        .flex()
                                        .items(AlignItems::Center)
                                        .justify(JustifyContent::Center)
                                        .with({ box("grip").size(3, 40) }),
                                }),
                            box("second-pane").h(percent(100)).flex_item(1, 1, px(0)).min_w(px(0)),
                            box("preview").absolute(inset(px(0), px(4), px(4), automatic())).w(px(300)),
                        }),
                }),
        });
}

// A button with a 16 px icon lead and a label box that truncates: 1 px border, side padding 8,
// gap 6, height 26, label text 7.2 px per character.
Box button_with_lead(std::optional<float> width, float label_width)
{
    Box b = box("button")
                .flex()
                .items(AlignItems::Center)
                .justify(JustifyContent::Center)
                .gap(6, 0)
                .h(px(26))
                .padding(0, 8, 0, 8)
                .border(1)
                .flex_item(0, 0, automatic())
                .with({
                    box("lead").size(16, 16).flex_item(0, 0, automatic()),
                    box("label").min_w(px(0)).clip().with({ box("label-text").text(label_width, 14.4f) }),
                });
    if (width)
        b.w(px(*width));
    return b;
}

void check(std::span<Case const> cases);

TEST(LayoutEngine, ComputesTheBoundsOfTheWindowFrame)
{
    Case const cases[] = {
        { "title row with room: the drag area takes the rest", { 1000, 48 }, 1, title_row(),
            {
                { "title-row", at(0, 0, 1000, 48) },
                { "row-width", at(0, 0, 1000, 48) },
                { "title-band-top", at(0, 0, 884, 8) },
                { "title-band-bottom", at(0, 40, 884, 8) },
                { "title-start", at(0, 0, 8, 48) },
                { "workspaces", at(8, 8, 32, 32) },
                { "title-ws-end", at(40, 0, 4, 48) },
                { "strip", at(44, 8, 600, 32) },
                { "all-tabs", at(644, 8, 32, 32) },
                { "strip-new-tab", at(676, 8, 32, 32) },
                { "title-drag", at(708, 0, 144, 48) },
                { "title-end-group", at(852, 0, 148, 48) },
                { "end-width", at(852, 0, 148, 48) },
                { "tab-layout", at(852, 8, 32, 32) },
                { "caption", at(884, 8, 108, 32) },
                { "minimize", at(892, 8, 32, 32) },
                { "maximize", at(926, 8, 32, 32) },
                { "close", at(960, 8, 32, 32) },
                { "title-end", at(992, 0, 8, 48) },
            } },
        { "narrow title row: the strip shrinks, the drag area keeps its 48 px", { 700, 48 }, 1, title_row(),
            {
                { "strip", at(44, 8, 396, 32) },
                { "all-tabs", at(440, 8, 32, 32) },
                { "title-drag", at(504, 0, 48, 48) },
                { "title-end-group", at(552, 0, 148, 48) },
                { "close", at(660, 8, 32, 32) },
            } },
        { "title row narrower than its fixed parts: the strip goes down to nothing and the row overflows", { 300, 48 },
            1, title_row(),
            {
                { "strip", at(44, 8, 0, 32) },
                { "title-drag", at(108, 0, 48, 48) },
                { "title-end-group", at(156, 0, 148, 48) },
            } },
        { "panes, gutter and preview of a 1600 px window", { 1600, 900 }, 1, pane_area(),
            {
                { "pane-column", at(248, 0, 1352, 900) },
                { "two-pane-row", at(248, 0, 1352, 900) },
                { "first-pane", at(248, 0, 524, 900) },
                { "gutter", at(772, 0, 0, 900) },
                { "gutter-hit", at(764, 0, 12, 896) },
                // 768.5 rounds to 769, its right edge 771.5 to 772.
                { "grip", at(769, 428, 3, 40) },
                { "second-pane", at(772, 0, 828, 900) },
                { "preview", at(1296, 0, 300, 896) },
            } },
        { "panes at 125 %: edges snap to device pixels and neighbours stay flush", { 1600, 900 }, 1.25f, pane_area(),
            {
                { "first-pane", at(248, 0, 524, 900) },
                // The grip's left edge 768.5 is 960.625 device pixels: 961, or 768.8.
                { "grip", at(768.8f, 428, 2.4f, 40) },
                { "second-pane", at(772, 0, 828, 900) },
            } },
        { "button with its natural width", { 400, 100 }, 1,
            box("row").flex().items(AlignItems::Start).with({ button_with_lead(std::nullopt, 28.8f) }),
            {
                // 68.8 wide; the right edge snaps to 69.
                { "button", at(0, 0, 69, 26) },
                { "lead", at(9, 5, 16, 16) },
                // x 31, right edge 59.8; y 5.8 to 20.2.
                { "label", at(31, 6, 29, 14) },
            } },
        { "button narrowed by the caller: the label truncates, the lead keeps its size", { 400, 100 }, 1,
            box("row").flex().items(AlignItems::Start).with({ button_with_lead(60, 158.4f) }),
            {
                { "button", at(0, 0, 60, 26) },
                { "lead", at(9, 5, 16, 16) },
                { "label", at(31, 6, 20, 14) },
                { "label-text", at(31, 6, 20, 14) },
            } },
    };
    check(cases);
}

TEST(LayoutEngine, AppliesTheBoxModel)
{
    // One line of text 400 px wide, at its narrowest too, in a row only 300 px wide.
    auto text_row = [](Box item) {
        return box("row")
            .flex()
            .w(px(300))
            .items(AlignItems::Start)
            .with({ std::move(item), box("after").size(20, 10) });
    };
    Case const cases[] = {
        { "an item's automatic minimum is its content: a long text does not shrink", { 500, 100 }, 1,
            text_row(box("item").text(400, 20)), { { "item", at(0, 0, 400, 20) }, { "after", at(400, 0, 20, 10) } } },
        { "minimum width 0 lets it shrink", { 500, 100 }, 1, text_row(box("item").min_w(px(0)).text(400, 20)),
            { { "item", at(0, 0, 280, 20) }, { "after", at(280, 0, 20, 10) } } },
        { "clipping lets it shrink too", { 500, 100 }, 1, text_row(box("item").clip().text(400, 20)),
            { { "item", at(0, 0, 280, 20) } } },
        { "the automatic minimum of a box is its children's", { 500, 100 }, 1,
            text_row(box("item").flex().with({ box("inner").text(400, 20) })), { { "item", at(0, 0, 400, 20) } } },
        { "a growing item of basis 0 in a column: with minimum height 0 it stays inside", { 300, 600 }, 1,
            box("column")
                .column()
                .h(percent(100))
                .with({
                    box("head").h(px(40)),
                    box("body").flex_item(1, 1, px(0)).min_h(px(0)).with({ box("content").text(100, 2000) }),
                }),
            { { "head", at(0, 0, 300, 40) }, { "body", at(0, 40, 300, 560) } } },
        { "without it the content's height wins", { 300, 600 }, 1,
            box("column")
                .column()
                .h(percent(100))
                .with({
                    box("head").h(px(40)),
                    box("body").flex_item(1, 1, px(0)).with({ box("content").text(100, 2000) }),
                }),
            { { "body", at(0, 40, 300, 2000) } } },
        { "growth shared by factor and stopped at a maximum", { 400, 100 }, 1,
            box("row").flex().h(px(10)).with({
                box("a").flex_item(1, 1, px(0)).max_w(px(50)),
                box("b").flex_item(1, 1, px(0)),
                box("c").flex_item(2, 1, px(0)),
            }),
            // 400 shared 1:1:2 gives a 100; capped at 50, the other 350 go 1:2 (b ends at 166.67,
            // snapped to 167).
            { { "a", at(0, 0, 50, 10) }, { "b", at(50, 0, 117, 10) }, { "c", at(167, 0, 233, 10) } } },
        { "shrinking weighs by base size", { 400, 100 }, 1,
            box("row").flex().w(px(300)).h(px(10)).with({
                box("a").w(px(100)).min_w(px(0)),
                box("b").w(px(300)).min_w(px(0)),
            }),
            // 100 too many, taken 1:3.
            { { "a", at(0, 0, 75, 10) }, { "b", at(75, 0, 225, 10) } } },
        { "gaps and wrapping", { 100, 200 }, 1,
            box("grid").flex().wrap().gap(10, 5).with({
                box("a").size(40, 20),
                box("b").size(40, 20),
                box("c").size(40, 20),
                box("d").size(40, 30),
            }),
            { { "grid", at(0, 0, 100, 55) }, { "b", at(50, 0, 40, 20) }, { "c", at(0, 25, 40, 20) },
                { "d", at(50, 25, 40, 30) } } },
        { "space between, centring, end", { 200, 100 }, 1,
            box("row")
                .flex()
                .h(px(50))
                .justify(JustifyContent::SpaceBetween)
                .items(AlignItems::End)
                .with({
                    box("a").size(20, 10),
                    box("b").size(20, 20),
                    box("c").size(20, 30),
                }),
            { { "a", at(0, 40, 20, 10) }, { "b", at(90, 30, 20, 20) }, { "c", at(180, 20, 20, 30) } } },
        { "padding, border, negative margins and a hidden box", { 200, 100 }, 1,
            box("row")
                .flex()
                .padding(4, 6, 4, 6)
                .border(2)
                .with({
                    box("a").size(30, 10),
                    box("gone").hidden().size(50, 50),
                    box("b").size(30, 10).margin(0, 0, 0, -10),
                }),
            { { "row", at(0, 0, 200, 22) }, { "a", at(8, 6, 30, 10) }, { "gone", at(0, 0, 0, 0) },
                { "b", at(28, 6, 30, 10) } } },
        { "relative offsets, percentage insets and an aspect ratio", { 200, 100 }, 1,
            box("row").flex().h(px(100)).with({
                box("moved").size(20, 20).relative(inset(px(5), automatic(), automatic(), px(-3))),
                box("pinned").absolute(inset(percent(10), percent(25), automatic(), automatic())).w(px(40)).aspect(2),
                box("pushed").size(10, 10).relative(inset(automatic(), px(4), px(6), automatic())),
            }),
            { { "moved", at(-3, 5, 20, 20) }, { "pinned", at(110, 10, 40, 20) }, { "pushed", at(16, -6, 10, 10) } } },
    };
    check(cases);
}

void check(std::span<Case const> cases)
{
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        LayoutEngine engine;
        std::map<std::string, LayoutId> ids;
        LayoutId const root = build(engine, c.root, ids);
        engine.compute(root, c.viewport, {}, c.scale);
        for (auto const& e : c.expected) {
            SCOPED_TRACE(e.name);
            ASSERT_TRUE(ids.contains(e.name));
            Bounds const actual = engine.bounds(ids[e.name]);
            EXPECT_NEAR(actual.origin.x, e.bounds.origin.x, 0.001f);
            EXPECT_NEAR(actual.origin.y, e.bounds.origin.y, 0.001f);
            EXPECT_NEAR(actual.size.width, e.bounds.size.width, 0.001f);
            EXPECT_NEAR(actual.size.height, e.bounds.size.height, 0.001f);
        }
    }
}

} // namespace
} // namespace vumo::gui
