// Keeping keyboard focus in view: the scroll step, and a page scrolled by focus keys only.

#include "ui/components/keyboard_scroll.h"

#include "gui/element/div.h"
#include "gui/test/test_app.h"
#include "gui/test/test_window.h"
#include "ui/components/button.h"
#include "ui/tests/gallery.h"

#include <gtest/gtest.h>

#include <array>

namespace vumo::ui {
namespace {

TEST(KeyboardScroll, TheFocusedBoxGetsRoomAboveAndBelow)
{
    struct Case {
        char const* name;
        float area_top, area_height, offset, max_offset, box_top, box_height;
        float want;
    } const cases[] = {
        { "inside the margins stays", 0, 100, -10, 200, 40, 20, -10 },
        { "above moves the content down", 0, 100, -50, 200, 10, 20, -36 },
        { "below moves the content up", 0, 100, 0, 200, 90, 20, -34 },
        { "not past the top", 0, 100, -10, 200, -5, 20, 0 },
        { "not past the greatest distance", 0, 100, -50, 100, 300, 20, -100 },
        { "taller than the area: no margin", 0, 100, 0, 200, 10, 120, -30 },
        { "small area: half the spare room", 50, 30, 0, 200, 78, 20, -23 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(
            keep_in_view_offset(c.area_top, c.area_height, c.offset, c.max_offset, c.box_top, c.box_height), c.want);
    }
}

TEST(KeyboardScroll, OnlyAFocusKeyMoveScrollsThePage)
{
    test::LookGuard guard;
    gui::test::TestApp app;
    gui::ScrollHandle page;
    std::array<gui::FocusHandle, 10> handles;
    gui::test::TestWindow window(app, [&](gui::Window&, gui::App&) {
        register_keyboard_scroll_area(page);
        auto body = gui::div()
                        .id("page")
                        .flex()
                        .flex_col()
                        .gap(gui::px(10))
                        .h(gui::px(100))
                        .overflow_y_scroll()
                        .track_scroll(page);
        for (size_t i = 0; i < handles.size(); ++i)
            std::move(body).child(
                Button(SharedString("row"), i, fmt::format("Row {}", i)).focusable(true).track_focus(handles[i]));
        return gui::into_any_element(std::move(body));
    });
    // By the program's focus keys: the last row comes into view with its margin.
    mark_keyboard_focus_move();
    window.window().focus(handles.back());
    window.settle();
    auto const area = window.find("page");
    auto const last = window.find("row#9");
    ASSERT_TRUE(area && last);
    EXPECT_LT(page.offset().y, 0);
    EXPECT_LE(last->bounds.bottom(), area->bounds.bottom());
    // By the mouse (no mark): nothing scrolls.
    float const scrolled = page.offset().y;
    window.window().focus(handles.front());
    window.settle();
    EXPECT_EQ(page.offset().y, scrolled);
    clear_keyboard_scroll_area();
}

} // namespace
} // namespace vumo::ui
