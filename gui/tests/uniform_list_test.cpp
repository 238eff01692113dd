// A list of 10,000 equal rows in a 1280 x 800 window builds only the rows in view, follows the
// wheel and scrolls to a row on request.

#include "gui/element/uniform_list.h"

#include "gui/element/div.h"
#include "gui/scene/renderer.h"
#include "gui/test/test_app.h"
#include "gui/tests/printers.h"
#include "gui/text/fixed_text_system.h"
#include "gui/window/window.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vumo::gui {
namespace {

using test::TestApp;

// A file-list row: 24 px high unless told otherwise, an icon, a name that truncates, a size.
AnyElement row(size_t i, float height = 24)
{
    return div()
        .id({ "row", i })
        .flex()
        .items_center()
        .gap(px(8))
        .h(px(height))
        .p_x(px(8))
        .hover([](StyleBuilder& s) { s.bg(rgb(0xE5F3FF)); })
        .child(div().size(px(16)).flex_none().bg(rgb(0xF0C040)))
        .child(div().flex_1().min_w(px(0)).truncate().child(std::string("File ") + std::to_string(i)))
        .child(div().w(px(80)).child("12 KB"));
}

class UniformListTest : public ::testing::Test {
protected:
    void open(size_t count, std::optional<Length> list_height = {}, float row_height = 24, float scale = 1)
    {
        m_count = count;
        m_list_height = list_height;
        m_row_height = row_height;
        window = std::make_unique<Window>(
            app, text_system, WindowOptions { { 1280, 800 }, scale },
            [this](Window&, App&) -> AnyElement {
                auto list = uniform_list("files", m_count,
                    [this](size_t begin, size_t end, Window&, App&) {
                        built.push_back({ begin, end });
                        std::vector<AnyElement> rows;
                        for (size_t i = begin; i < end; ++i)
                            rows.push_back(row(i, m_row_height));
                        return rows;
                    })
                                .track_scroll(handle)
                                .w_full();
                // A list of a given height fills the window; one without has a box below it.
                if (m_list_height)
                    return div().flex_col().size_full().child(std::move(list).h(*m_list_height));
                return div().flex_col().size_full().child(std::move(list)).child(div().id("below").h(px(10)));
            },
            &renderer);
        window->draw_until_clean();
    }
    void redraw()
    {
        built.clear();
        window->refresh();
        window->draw_until_clean();
    }
    std::optional<Bounds> row_bounds(size_t i) const
    {
        auto record = window->element(GlobalElementId::from_path({ "files", { "row", i } }));
        return record ? std::optional<Bounds>(record->bounds) : std::nullopt;
    }
    size_t drawn_rows() const
    {
        size_t rows = 0;
        for (auto const& [id, record] : window->elements())
            rows += record.id.name == "row";
        return rows;
    }

    struct Range {
        size_t begin;
        size_t end;
        friend bool operator==(Range const&, Range const&) = default;
        friend void PrintTo(Range const& r, std::ostream* out) { *out << r.begin << ".." << r.end; }
    };

    TestApp app;
    FixedTextSystem text_system;
    RecordingRenderer renderer;
    ScrollHandle handle;
    std::vector<Range> built;
    std::unique_ptr<Window> window;

private:
    size_t m_count = 0;
    std::optional<Length> m_list_height;
    float m_row_height = 24;
};

TEST_F(UniformListTest, BuildsOnlyTheRowsInView)
{
    open(10'000, percent(100));
    // 800 px show rows 0 to 33 (the last one in part); two more below for the overscan. The first
    // range is the row the list measures.
    ASSERT_EQ(built.size(), 2u);
    EXPECT_EQ(built[0], (Range { 0, 1 }));
    EXPECT_EQ(built[1], (Range { 0, 36 }));
    EXPECT_EQ(drawn_rows(), 36u);
    EXPECT_EQ(handle.max_offset().y, 10'000 * 24 - 800);
    EXPECT_EQ(*row_bounds(0), (Bounds { { 0, 0 }, { 1280, 24 } }));
    EXPECT_EQ(*row_bounds(35), (Bounds { { 0, 840 }, { 1280, 24 } }));
    EXPECT_FALSE(row_bounds(36));

    struct Case {
        char const* what;
        float wheel_lines; // 20 px each; negative scrolls down
        std::optional<size_t> scroll_to;
        float offset;
        Range rows;
    } const cases[] = {
        { "ten lines down", -10, {}, -200, { 6, 44 } },
        { "row 5000 brought up from below sits at the bottom", 0, 5000, -(5001 * 24 - 800), { 4965, 5003 } },
        { "row 4960, above the view, comes in at the top", 0, 4960, -4960 * 24, { 4958, 4996 } },
        { "past the end stops at the last row", -1e6f, {}, -(10'000 * 24 - 800), { 9964, 10'000 } },
        { "back to the top", 1e6f, {}, 0, { 0, 36 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        built.clear();
        if (c.scroll_to) {
            handle.scroll_to_item(*c.scroll_to);
            redraw();
        } else {
            window->dispatch_mouse(MouseMoveEvent { { 100, 100 } });
            window->dispatch_mouse(ScrollWheelEvent { { 100, 100 }, {}, ScrollDelta::lines(0, c.wheel_lines) });
            built.clear();
            window->draw_until_clean();
        }
        EXPECT_EQ(handle.offset().y, c.offset);
        EXPECT_EQ(handle.first_drawn_item(), c.rows.begin);
        EXPECT_EQ(handle.end_drawn_item(), c.rows.end);
        EXPECT_EQ(drawn_rows(), c.rows.end - c.rows.begin);
        ASSERT_FALSE(built.empty());
        EXPECT_EQ(built.back(), c.rows);
        if (c.scroll_to) {
            auto const bounds = row_bounds(*c.scroll_to);
            ASSERT_TRUE(bounds);
            EXPECT_GE(bounds->top(), 0);
            EXPECT_LE(bounds->bottom(), 800);
        }
    }

    // The rows are hit tested where they are drawn: the pointer over row 0 hovers it.
    window->dispatch_mouse(MouseMoveEvent { { 100, 30 } });
    window->draw_until_clean();
    bool hovered = false;
    for (auto const* quad : window->scene().all<Quad>())
        hovered = hovered || quad->bounds == Bounds { { 0, 24 }, { 1280, 24 } };
    EXPECT_TRUE(hovered);
}

TEST_F(UniformListTest, ListWithoutAHeightIsAsHighAsItsRows)
{
    open(3);
    EXPECT_EQ(window->element(GlobalElementId::from_path({ "below" }))->bounds.top(), 72);
    EXPECT_EQ(drawn_rows(), 3u);
    EXPECT_EQ(handle.max_offset().y, 0);

    open(0);
    EXPECT_EQ(window->element(GlobalElementId::from_path({ "below" }))->bounds.top(), 0);
    EXPECT_EQ(drawn_rows(), 0u);
}

// A million rows of 25.6 px (32 device pixels at 125 %) reach 25.6 million pixels, past where a
// float holds a row's place to the pixel: the rows at the end must still lie flush and whole.
TEST_F(UniformListTest, RowsStayFlushAtTheEndOfAHugeList)
{
    open(1'000'000, percent(100), 25.6f, 1.25f);
    handle.scroll_to_item(999'999);
    redraw();
    EXPECT_EQ(handle.end_drawn_item(), 1'000'000u);
    for (size_t i = handle.first_drawn_item(); i + 1 < handle.end_drawn_item(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(row_bounds(i + 1)->top() - row_bounds(i)->top(), 25.6f, 0.01f);
        EXPECT_NEAR(row_bounds(i)->height(), 25.6f, 0.01f);
    }
    EXPECT_NEAR(row_bounds(999'999)->bottom(), 800, 0.01f);
}

} // namespace
} // namespace vumo::gui
