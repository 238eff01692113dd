// A small view driven end to end through simulated input: a pane with a text field, a list and
// a button, its key bindings, focus by clicks and by Tab, and elements found by their ids.

#include "gui/test/test_window.h"

#include "gui/element/div.h"
#include "gui/element/text.h"
#include "gui/keys/app_keymap.h"
#include "gui/tests/test_actions.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <iterator>
#include <ranges>
#include <string>
#include <vector>

namespace vumo::gui {
namespace {

using namespace test_actions;
using Log = std::vector<std::string>;

//   root "Workspace"             Tab and Shift+Tab move the focus
//     pane "Explorer"            ctrl-z undoes a file operation
//       field "TextInput"        ctrl-z undoes typing; takes text
//       list "FileList"          down selects the next row; 20 rows of 20 px in 100 px
//       ok                       a button
class PaneTest : public ::testing::Test {
protected:
    PaneTest()
    {
        bind_keys(app,
            {
                bind_key<text_input::Undo>("ctrl-z", "TextInput"),
                bind_key<explorer::UndoFileOp>("ctrl-z", "Explorer"),
                bind_key<explorer::SelectNext>("down", "FileList"),
                bind_key<workspace::NextControl>("tab", "Workspace"),
                bind_key<workspace::PrevControl>("shift-tab", "Workspace"),
            });
        for (auto* handle : { &field, &list, &ok })
            handle->tab_stop(true);
        window = std::make_unique<test::TestWindow>(app, [this](Window&, App&) { return render(); });
    }

    AnyElement render()
    {
        std::vector<Div> rows;
        for (int i = 0; i < 20; ++i)
            rows.push_back(div()
                               .id({ "row", static_cast<uint64_t>(i) })
                               .h(px(20))
                               .on_click([this, i](ClickEvent const&, Window&, App&) {
                                   log.push_back(fmt::format("row {}", i));
                               }));
        return into_any_element(
            div()
                .id("root")
                .key_context("Workspace")
                .size_full()
                .on_action<workspace::NextControl>([](auto const&, Window& w, App&) { w.focus_next(); })
                .on_action<workspace::PrevControl>([](auto const&, Window& w, App&) { w.focus_prev(); })
                .child(div()
                           .id("pane")
                           .key_context("Explorer")
                           .flex()
                           .flex_col()
                           .on_action<explorer::UndoFileOp>(
                               [this](auto const&, Window&, App&) { log.push_back("pane undo"); })
                           .child(div()
                                      .id("field")
                                      .key_context("TextInput")
                                      .track_focus(field)
                                      .h(px(24))
                                      .on_action<text_input::Undo>(
                                          [this](auto const&, Window&, App&) { log.push_back("field undo"); })
                                      .on_text_input([this](std::string_view t, Window&, App&) { typed += t; })
                                      .on_focused_layout([this](Bounds, Window&, App&) { ++field_layouts; }))
                           .child(div()
                                      .id("list")
                                      .key_context("FileList")
                                      .track_focus(list)
                                      .h(px(100))
                                      .overflow_y_scroll()
                                      .on_action<explorer::SelectNext>([this](auto const&, Window& w, App&) {
                                          ++selected;
                                          w.refresh();
                                      })
                                      .children(std::move(rows)))
                           .child(div().id("ok").track_focus(ok).h(px(24)).on_click(
                               [this](ClickEvent const& e, Window&, App&) {
                                   log.push_back(e.from_keyboard ? "ok by key" : "ok by pointer");
                               }))));
    }

    std::vector<std::string> take_log() { return std::exchange(log, {}); }

    test::TestApp app;
    FocusHandle field;
    FocusHandle list;
    FocusHandle ok;
    Log log;
    std::string typed;
    int selected = 0;
    int field_layouts = 0;
    std::unique_ptr<test::TestWindow> window;
};

TEST_F(PaneTest, KeysFollowTheFocusThatClicksAndTabMove)
{
    auto& w = *window;
    // Without focus the keys travel from the root, outside the pane.
    EXPECT_FALSE(w.focused_id());
    ASSERT_TRUE(w.simulate_keystrokes("ctrl-z"));
    EXPECT_EQ(take_log(), Log {});

    ASSERT_TRUE(w.simulate_click("field"));
    EXPECT_EQ(w.focused_id(), "field");
    ASSERT_TRUE(w.simulate_keystrokes("ctrl-z h shift-i"));
    w.simulate_text("\xc3\xa9");
    EXPECT_EQ(take_log(), Log { "field undo" });
    EXPECT_EQ(typed, "hI\xc3\xa9");
    EXPECT_GT(field_layouts, 0);

    struct {
        char const* keys;
        char const* focus;
        Log log;
    } const steps[] = {
        { "tab", "list", {} },
        { "ctrl-z", "list", { "pane undo" } },
        { "tab", "ok", {} },
        { "enter", "ok", { "ok by key" } },
        { "space", "ok", { "ok by key" } },
        { "tab", "field", {} }, // wraps
        { "shift-tab", "ok", {} }, // and back
        { "ctrl-z", "ok", { "pane undo" } },
        { "shift-tab shift-tab", "field", {} },
        { "ctrl-z", "field", { "field undo" } },
    };
    for (auto const& step : steps) {
        SCOPED_TRACE(step.keys);
        ASSERT_TRUE(w.simulate_keystrokes(step.keys));
        EXPECT_EQ(w.focused_id(), step.focus);
        EXPECT_EQ(take_log(), step.log);
    }
    // Space on the button typed nothing into the field.
    EXPECT_EQ(typed, "hI\xc3\xa9");

    // A click on a row clicks it and gives the focus to the list around it.
    ASSERT_TRUE(w.simulate_click("list", "row#3"));
    EXPECT_EQ(take_log(), Log { "row 3" });
    EXPECT_EQ(w.focused_id(), "list");
    ASSERT_TRUE(w.simulate_keystrokes("down down"));
    EXPECT_EQ(selected, 2);
    int const layouts = field_layouts;
    w.window().refresh();
    w.settle();
    EXPECT_EQ(field_layouts, layouts) << "the field is laid out as focused while it is not";

    ASSERT_TRUE(w.simulate_click("ok"));
    EXPECT_EQ(take_log(), Log { "ok by pointer" });
    EXPECT_FALSE(w.simulate_keystrokes("ctrl-"));
}

TEST_F(PaneTest, FindResolvesIdChainsAndTheWheelScrollsWhatIsUnderThePointer)
{
    auto& w = *window;
    auto const row = w.find("pane", "row#3");
    ASSERT_TRUE(row) << row.error().to_string();
    EXPECT_EQ(row->bounds, (Bounds { { 0, 84 }, { 1280, 20 } }));
    // The ids need not be adjacent, nor complete from the root.
    EXPECT_TRUE(w.find("root", "row#3"));
    EXPECT_TRUE(w.find("row#3"));
    EXPECT_TRUE(w.find("root", "pane", "list", "ok").error().kind() == ErrorKind::NotFound);
    EXPECT_EQ(w.find("row#30").error().kind(), ErrorKind::NotFound);
    EXPECT_EQ(w.find("list", "pane").error().kind(), ErrorKind::NotFound);

    ASSERT_TRUE(w.simulate_scroll(ScrollDelta::lines(0, -2), "list"));
    EXPECT_TRUE(w.is_hovered("list"));
    EXPECT_FALSE(w.is_hovered("field"));
    EXPECT_EQ(w.find("row#3")->bounds.top(), 84 - 2 * g_scroll_line_height);

    // Row 1 is now scrolled out of the list's view, behind the field: a click there would land on
    // the field.
    auto const covered = w.simulate_click("row#1");
    ASSERT_FALSE(covered);
    EXPECT_EQ(covered.error().kind(), ErrorKind::InvalidInput);
    EXPECT_EQ(take_log(), Log {});
}

} // namespace
} // namespace vumo::gui
