// The edit menu's model: which rows are enabled, the keyboard highlight over the enabled rows,
// what each row runs, the labels' slot, and the menu's point on the screen; and what the field
// hands to accessibility.

#include "gui/test/test_app.h"
#include "ui/tests/text_input_harness.h"
#include "ui/text_input/edit_menu.h"
#include "ui/text_input/edit_menu_labels.h"
#include "ui/text_input/text_input_a11y.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace vumo::ui {
namespace {

using test::FieldHarness;
using Events = std::vector<InputEvent>;

class EditMenuTest : public ::testing::Test {
protected:
    void open()
    {
        field.run([](TextInput& t, auto& cx) { t.open_edit_menu({ 5, 6 }, cx); });
    }
    std::optional<size_t> highlight() const { return field.state().edit_menu->highlight; }
    void move(bool forward)
    {
        field.run([&](TextInput& t, auto& cx) { EXPECT_TRUE(t.move_menu_highlight(forward, cx)); });
    }
    std::vector<bool> enabled() const
    {
        std::vector<bool> rows;
        for (size_t i = 0; i < g_edit_menu_rows; ++i)
            rows.push_back(field.state().menu_row_enabled(*edit_menu_item_at(i)));
        return rows;
    }

    gui::test::TestApp app;
    FieldHarness field { app };
};

TEST_F(EditMenuTest, RowsAreEnabledByTheFieldsStateWhenAsked)
{
    // Undo, Cut, Copy, Paste, Delete, Select all.
    app.test_platform().fake_clipboard().clear();
    field.reset("");
    open();
    EXPECT_EQ(enabled(), (std::vector<bool> { false, false, false, false, false, false }));

    ASSERT_TRUE(app.test_platform().fake_clipboard().write_text("x"));
    field.reset("abc");
    field.select(0, 2);
    open();
    EXPECT_EQ(enabled(), (std::vector<bool> { false, true, true, true, true, true }));
    // An empty text on the clipboard is nothing to paste.
    ASSERT_TRUE(app.test_platform().fake_clipboard().write_text(""));
    open();
    EXPECT_FALSE(enabled()[3]);

    // A password with a selection: no Cut or Copy, but Delete.
    field.run([](TextInput& t, auto&) { t.masked = true; });
    EXPECT_EQ(enabled(), (std::vector<bool> { false, false, false, false, true, true }));
}

TEST_F(EditMenuTest, TheHighlightMovesOverEnabledRowsAndWraps)
{
    ASSERT_TRUE(app.test_platform().fake_clipboard().write_text("x"));
    field.reset("abc");
    field.type("d"); // something to undo; no selection: Undo, Paste and Select all
    open();
    EXPECT_EQ(highlight(), std::nullopt);
    move(true);
    EXPECT_EQ(highlight(), 0u);
    move(true);
    EXPECT_EQ(highlight(), 3u);
    move(true);
    EXPECT_EQ(highlight(), 5u);
    move(true);
    EXPECT_EQ(highlight(), 0u);
    move(false);
    EXPECT_EQ(highlight(), 5u);
    // Backwards from none: the last enabled row.
    open();
    move(false);
    EXPECT_EQ(highlight(), 5u);

    // A highlight past the last row (as no row could set it) wraps like any other, and Enter on it
    // runs nothing.
    field.run([](TextInput& t, auto&) { t.edit_menu->highlight = 42; });
    move(true);
    EXPECT_EQ(highlight(), 0u);
    field.run([](TextInput& t, auto&) { t.edit_menu->highlight = 42; });
    move(false);
    EXPECT_EQ(highlight(), 5u);
    field.run([](TextInput& t, auto&) { t.edit_menu->highlight = 42; });
    field.run([](TextInput& t, auto& cx) { t.confirm(cx); });
    EXPECT_FALSE(field.state().edit_menu);
    EXPECT_EQ(field.text(), "abcd");

    // From the keyboard the menu opens with its first enabled row highlighted.
    field.run([](TextInput& t, auto& cx) { t.open_menu_at_caret(cx); });
    EXPECT_EQ(highlight(), 0u);

    // Nothing enabled: no highlight, and Enter only closes the menu.
    app.test_platform().fake_clipboard().clear();
    field.reset("");
    field.run([](TextInput& t, auto& cx) { t.open_menu_at_caret(cx); });
    EXPECT_EQ(highlight(), std::nullopt);
    move(true);
    EXPECT_EQ(highlight(), std::nullopt);
    field.run([](TextInput& t, auto& cx) { t.confirm(cx); });
    EXPECT_FALSE(field.state().edit_menu);
    EXPECT_TRUE(field.take_events().empty());

    // Closed, Up and Down are not the menu's: they go on to other handlers.
    field.run([](TextInput& t, auto& cx) { EXPECT_FALSE(t.move_menu_highlight(true, cx)); });
}

TEST_F(EditMenuTest, EnterRunsTheHighlightedRow)
{
    // "hello!" with one step to undo and "ell" selected; the clipboard holds "P".
    struct {
        EditMenuItem item;
        std::string text;
        std::string clipboard;
        TextRange selection;
    } const cases[] = {
        { EditMenuItem::Undo, "hello", "P", { 5, 5 } },
        { EditMenuItem::Cut, "ho!", "ell", { 1, 1 } },
        { EditMenuItem::Copy, "hello!", "ell", { 1, 4 } },
        { EditMenuItem::Paste, "hPo!", "P", { 2, 2 } },
        { EditMenuItem::Delete, "ho!", "P", { 1, 1 } },
        { EditMenuItem::SelectAll, "hello!", "P", { 0, 6 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.item));
        ASSERT_TRUE(app.test_platform().fake_clipboard().write_text("P"));
        field.reset("hello");
        field.type("!");
        field.select(1, 4);
        open();
        field.run([&](TextInput& t, auto&) { t.edit_menu->highlight = static_cast<size_t>(c.item); });
        field.take_events();
        field.run([](TextInput& t, auto& cx) { t.confirm(cx); });
        EXPECT_FALSE(field.state().edit_menu);
        EXPECT_EQ(field.text(), c.text);
        EXPECT_EQ(field.selection(), c.selection);
        EXPECT_EQ(*app.test_platform().fake_clipboard().read_text().value(), c.clipboard);
        auto const events = field.take_events();
        EXPECT_EQ(std::count(events.begin(), events.end(), InputEvent::Confirm), 0);
    }
}

TEST_F(EditMenuTest, TheDeleteRowIsAnUndoStepOfItsOwn)
{
    field.reset("abcdef", 6);
    field.select(4, 6);
    open();
    field.run([](TextInput& t, auto& cx) { t.run_menu_row(EditMenuItem::Delete, cx); });
    EXPECT_EQ(field.text(), "abcd");
    // A Delete key right after it does not join it.
    field.run([](TextInput& t, auto& cx) {
        t.home(cx);
        t.delete_forward(cx);
    });
    EXPECT_EQ(field.text(), "bcd");
    field.run([](TextInput& t, auto& cx) { t.undo(cx); });
    EXPECT_EQ(field.text(), "abcd");
}

TEST_F(EditMenuTest, AnEditClosesTheMenuButACaretMoveDoesNot)
{
    field.reset("abc");
    open();
    field.run([](TextInput& t, auto& cx) { t.left(cx); });
    EXPECT_TRUE(field.state().edit_menu);
    field.type("x");
    EXPECT_FALSE(field.state().edit_menu);
    // A new opening replaces the old one, with a new number and no highlight.
    open();
    uint64_t const first = field.state().edit_menu->number;
    field.run([](TextInput& t, auto&) { t.edit_menu->highlight = 0; });
    open();
    EXPECT_GT(field.state().edit_menu->number, first);
    EXPECT_EQ(highlight(), std::nullopt);
}

TEST(EditMenuLabels, TheSlotIsFilledOnceAndRowsOutOfRangeAreNone)
{
    EXPECT_EQ(edit_menu_item_at(5), EditMenuItem::SelectAll);
    EXPECT_EQ(edit_menu_item_at(6), std::nullopt);
    EXPECT_EQ(edit_menu_item_at(std::numeric_limits<size_t>::max()), std::nullopt);
    EXPECT_EQ(edit_menu_label(EditMenuItem::SelectAll), "Select all");
    set_edit_menu_label_provider(
        [](EditMenuItem item) { return "<" + std::string(edit_menu_english_label(item)) + ">"; });
    set_edit_menu_label_provider([](EditMenuItem) { return std::string("second"); });
    EXPECT_EQ(edit_menu_label(EditMenuItem::Cut), "<Cut>");
}

TEST(EditMenuScreenPoint, RoundsAndSaturates)
{
    float const nan = std::numeric_limits<float>::quiet_NaN();
    float const inf = std::numeric_limits<float>::infinity();
    struct {
        char const* what;
        gui::Point point;
        gui::Point origin;
        float scale;
        gui::PointAnchor expected;
    } const cases[] = {
        { "plain", { 10, 20 }, { 100, 200 }, 1.5f, { 165, 330 } },
        { "halves round away from zero", { 0.5f, -0.5f }, { 0, 0 }, 1, { 1, -1 } },
        { "beyond 32 bits", { 3e9f, -3e9f }, { 0, 0 }, 1, { 2147483647, -2147483647 - 1 } },
        { "infinite", { inf, -inf }, { 0, 0 }, 2, { 2147483647, -2147483647 - 1 } },
        { "not a number", { nan, 4 }, { 0, nan }, 1, { 0, 0 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        gui::PointAnchor const got = menu_screen_point(c.point, c.origin, c.scale);
        EXPECT_EQ(got.x, c.expected.x);
        EXPECT_EQ(got.y, c.expected.y);
    }
}

TEST(TextInputA11y, DataCountsCharactersAndHidesPasswords)
{
    gui::test::TestApp app;
    FieldHarness field(app);
    field.reset("a\xC3\xA9\xF0\x9F\x98\x80");
    field.select(1, 7);
    TextInputA11yData data = text_input_a11y_data(field.state());
    EXPECT_EQ(data.value, "a\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(data.selection_start, 1u);
    EXPECT_EQ(data.selection_end, 3u);
    // An end inside a character counts as 0; one past the text as its length.
    field.select(2, 99);
    data = text_input_a11y_data(field.state());
    EXPECT_EQ(data.selection_start, 0u);
    EXPECT_EQ(data.selection_end, 3u);

    field.run([](TextInput& t, auto&) { t.masked = true; });
    field.reset("p\xC3\xA4ssword");
    data = text_input_a11y_data(field.state());
    EXPECT_EQ(data.value, bullet_mask("12345678"));
    EXPECT_EQ(data.value.size(), 8 * g_bullet_bytes);
    EXPECT_EQ(data.selection_end, 8u);
}

TEST(TextInputA11y, TheRunsIdIsSipHashOfTheFieldsId)
{
    // The reference vectors of SipHash-2-4 (key 00..0f, message 00..0e): the same rounds make the
    // 1-3 variant.
    std::vector<uint8_t> message;
    for (uint8_t i = 0; i < 15; ++i)
        message.push_back(i);
    uint64_t const k0 = 0x0706050403020100ull;
    uint64_t const k1 = 0x0f0e0d0c0b0a0908ull;
    EXPECT_EQ(siphash({}, k0, k1, 2, 4), 0x726fdb47dd0e0e31ull);
    EXPECT_EQ(siphash(message, k0, k1, 2, 4), 0xa129ca6149be45e5ull);
    // Stable for one field, different for another.
    EXPECT_EQ(text_run_node_id(42), text_run_node_id(42));
    EXPECT_NE(text_run_node_id(42), text_run_node_id(43));
    EXPECT_NE(text_run_node_id(42), 42u);
}

} // namespace
} // namespace vumo::ui
