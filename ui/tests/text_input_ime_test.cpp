// The field as the input method sees it: UTF-16 offsets and back, compositions started, updated,
// committed and cancelled with their undo steps, the field's geometry for the candidate window,
// and ranges from the platform that fall past the end or inside a surrogate pair.

#include "ui/text_input/text_input_ime.h"

#include "gui/element/div.h"
#include "gui/ime/ime_event.h"
#include "gui/ime/utf16_offsets.h"
#include "gui/test/test_app.h"
#include "gui/test/test_window.h"
#include "ui/tests/text_input_harness.h"

#include <gtest/gtest.h>

#include <string>

namespace vumo::ui {
namespace {

using test::FieldHarness;
using Events = std::vector<InputEvent>;

constexpr std::string_view a_smile_b = "a\xF0\x9F\x98\x80"
                                       "b";

TEST(TextInputIme, Utf16OffsetsOfTextWithAPair)
{
    // The emoji is 4 bytes and 2 units.
    struct {
        uint32_t units;
        size_t bytes;
    } const to_bytes[] = { { 0, 0 }, { 1, 1 }, { 2, 5 }, { 3, 5 }, { 4, 6 }, { 5, 6 }, { 4000000000u, 6 } };
    for (auto const& c : to_bytes) {
        SCOPED_TRACE(c.units);
        EXPECT_EQ(range_from_utf16(a_smile_b, { c.units, c.units }), (TextRange { c.bytes, c.bytes }));
    }
    // A byte inside the emoji counts it whole.
    EXPECT_EQ(gui::utf16_offset_from_utf8(a_smile_b, 3), 3u);
    EXPECT_EQ(gui::utf16_offset_from_utf8(a_smile_b, 5), 3u);
    EXPECT_EQ(gui::utf16_offset_from_utf8(a_smile_b, 99), 4u);
    // A range given backwards comes out start first.
    EXPECT_EQ(range_from_utf16(a_smile_b, { 4, 1 }), (TextRange { 1, 6 }));
}

class TextInputImeTest : public ::testing::Test {
protected:
    TextInputImeTest()
        : handler(field.entity().downgrade())
    {
    }

    gui::test::TestApp app;
    FieldHarness field { app };
    TextInputImeHandler handler;
    // The handler's calls come with a window; this one is never drawn.
    gui::test::TestWindow window { app, [](gui::Window&, gui::App&) { return gui::into_any_element(gui::div()); } };
    gui::Window& w() { return window.window(); }
};

TEST_F(TextInputImeTest, TextInARangeIsTakenWholeCharacters)
{
    field.reset(a_smile_b);
    struct {
        gui::Utf16Range asked;
        std::string text;
        gui::Utf16Range used;
    } const cases[] = {
        { { 2, 4 }, "b", { 3, 4 } },
        { { 0, 2 }, "a\xF0\x9F\x98\x80", { 0, 3 } },
        { { 1, 3 }, "\xF0\x9F\x98\x80", { 1, 3 } },
        { { 3, 900 }, "b", { 3, 4 } },
        { { 700, 900 }, "", { 4, 4 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.asked.start);
        gui::Utf16Range used;
        EXPECT_EQ(handler.text_for_range(c.asked, &used, w(), app), c.text);
        EXPECT_EQ(used, c.used);
    }
    EXPECT_EQ(handler.length16(w(), app), 4u);
}

TEST_F(TextInputImeTest, ACompositionIsComposedInPlaceAndCommitted)
{
    field.reset("ab", 1);
    handler.replace_and_mark(std::nullopt, "k", std::nullopt, w(), app);
    handler.replace_and_mark(std::nullopt, "ka", std::nullopt, w(), app);
    EXPECT_EQ(field.text(), "akab");
    EXPECT_EQ(field.state().composition_range, (TextRange { 1, 3 }));
    EXPECT_EQ(handler.marked_range(w(), app), (gui::Utf16Range { 1, 3 }));
    EXPECT_EQ(text_input_value(field.state()), "ab");
    // Undo waits while a composition is under way.
    field.run([](TextInput& t, auto& cx) { t.undo(cx); });
    EXPECT_EQ(field.text(), "akab");

    handler.replace_text(std::nullopt, "\xE3\x81\x8B", w(), app);
    EXPECT_EQ(field.text(),
        "a\xE3\x81\x8B"
        "b");
    EXPECT_EQ(field.selection(), (TextRange { 4, 4 }));
    EXPECT_FALSE(field.state().composition_range);
    EXPECT_EQ(handler.marked_range(w(), app), std::nullopt);
    // Each update and the commit were reported.
    EXPECT_EQ(field.take_events(), (Events { InputEvent::Changed, InputEvent::Changed, InputEvent::Changed }));
    // One step undoes the whole composition.
    field.run([](TextInput& t, auto& cx) { t.undo(cx); });
    EXPECT_EQ(field.text(), "ab");
}

TEST_F(TextInputImeTest, ACancelledCompositionLeavesNoStep)
{
    field.reset("ab", 2);
    gui::apply_ime_event(handler, gui::ImeEvent { gui::ImeCompositionUpdate { "x", std::nullopt } }, w(), app);
    gui::apply_ime_event(handler, gui::ImeEvent { gui::ImeCompositionEnd {} }, w(), app);
    EXPECT_EQ(field.text(), "ab");
    EXPECT_FALSE(field.state().composition_range);
    EXPECT_TRUE(field.state().undo_stack.empty());
}

TEST_F(TextInputImeTest, ComposingWhereTypingStoppedJoinsItsStep)
{
    field.reset("", 0);
    handler.replace_text(std::nullopt, "x", w(), app);
    handler.replace_and_mark(std::nullopt, "y", std::nullopt, w(), app);
    handler.replace_text(std::nullopt, "y", w(), app);
    EXPECT_EQ(field.state().undo_stack.size(), 1u);

    // After a caret move a composition starts a step of its own.
    field.run([](TextInput& t, auto& cx) { t.home(cx); });
    handler.replace_and_mark(std::nullopt, "z", std::nullopt, w(), app);
    handler.replace_text(std::nullopt, "z", w(), app);
    EXPECT_EQ(field.state().undo_stack.size(), 2u);
}

TEST_F(TextInputImeTest, ASelectionInsideTheComposition)
{
    field.reset("q", 1);
    handler.replace_and_mark(std::nullopt, "\xE3\x81\x8B\xE3\x81\xAA", gui::Utf16Range { 0, 1 }, w(), app);
    EXPECT_EQ(field.selection(), (TextRange { 1, 4 }));
    // Beyond the new text it is cut to it.
    handler.replace_and_mark(std::nullopt, "\xE3\x81\x8B\xE3\x81\xAA", gui::Utf16Range { 1, 50 }, w(), app);
    EXPECT_EQ(field.selection(), (TextRange { 4, 7 }));
    EXPECT_EQ(handler.selected_range(w(), app), (gui::Utf16Selection { { 2, 3 }, false }));
}

TEST_F(TextInputImeTest, RangesFromThePlatformLandOnCharacterBoundaries)
{
    struct {
        char const* what;
        std::optional<gui::Utf16Range> range;
        std::string expected;
    } const replaced[] = {
        { "inside the pair: to the end of the emoji", gui::Utf16Range { 2, 2 },
            "a\xF0\x9F\x98\x80"
            "Xb" },
        { "from inside the pair to the end", gui::Utf16Range { 2, 4 }, "a\xF0\x9F\x98\x80X" },
        { "past the end", gui::Utf16Range { 90, 99 },
            "a\xF0\x9F\x98\x80"
            "bX" },
        { "backwards", gui::Utf16Range { 3, 1 }, "aXb" },
    };
    for (auto const& c : replaced) {
        SCOPED_TRACE(c.what);
        field.reset(a_smile_b);
        handler.replace_text(c.range, "X", w(), app);
        EXPECT_EQ(field.text(), c.expected);
    }
    // A composition over a range past the end goes to the end; a selection likewise.
    field.reset(a_smile_b);
    handler.replace_and_mark(gui::Utf16Range { 7, 8 }, "k", gui::Utf16Range { 5, 9 }, w(), app);
    EXPECT_EQ(field.text(), std::string(a_smile_b) + "k");
    EXPECT_EQ(field.state().composition_range, (TextRange { 6, 7 }));
    EXPECT_EQ(field.selection(), (TextRange { 7, 7 }));
    handler.select_range({ 2, 300 }, w(), app);
    EXPECT_EQ(field.selection(), (TextRange { 5, 7 }));
}

TEST_F(TextInputImeTest, GeometryComesFromTheLinePaintedLast)
{
    gui::Bounds const element { { 10, 20 }, { 100, 16 } };
    // An empty field: a zero-width box at its left, moved by the scroll.
    field.reset("");
    field.run([](TextInput& t, auto&) { t.scroll_x = 4; });
    EXPECT_EQ(handler.bounds_for_range({ 0, 0 }, element, w(), app), (gui::Bounds { { 6, 20 }, { 0, 16 } }));
    // Text that was never painted: the system places its windows itself.
    field.reset(a_smile_b);
    EXPECT_EQ(handler.bounds_for_range({ 0, 1 }, element, w(), app), std::nullopt);
    EXPECT_EQ(handler.index_for_point({ 20, 25 }, w(), app), std::nullopt);

    // Painted: glyphs 10 wide, scrolled by 4.
    field.run([&](TextInput& t, auto&) {
        auto line = std::make_shared<gui::ShapedLine>();
        line->text = t.text;
        line->width = 30;
        line->runs.push_back({ {}, 0, { { 0, 0, 10, 0 }, { 0, 10, 10, 1 }, { 0, 20, 10, 5 } } });
        t.last_layout = line;
        t.last_bounds = element;
    });
    EXPECT_EQ(handler.bounds_for_range({ 1, 3 }, element, w(), app), (gui::Bounds { { 16, 20 }, { 10, 16 } }));
    // x 17 + scroll 4 - left 10 = 11: nearest the emoji's start, unit 1.
    EXPECT_EQ(handler.index_for_point({ 17, 25 }, w(), app), 1u);
    EXPECT_EQ(handler.index_for_point({ 200, 25 }, w(), app), std::nullopt);
    // A password's text tells nothing of where it lies.
    field.run([](TextInput& t, auto&) { t.masked = true; });
    EXPECT_EQ(handler.bounds_for_range({ 0, 1 }, element, w(), app), std::nullopt);
    EXPECT_EQ(handler.index_for_point({ 17, 25 }, w(), app), std::nullopt);
}

TEST_F(TextInputImeTest, AReleasedFieldAnswersNothing)
{
    TextInputImeHandler orphan { gui::WeakEntity<TextInput>() };
    EXPECT_EQ(orphan.text_for_range({ 0, 1 }, nullptr, w(), app), std::nullopt);
    EXPECT_EQ(orphan.selected_range(w(), app), std::nullopt);
    EXPECT_EQ(orphan.length16(w(), app), 0u);
    orphan.replace_text(std::nullopt, "x", w(), app);
}

} // namespace
} // namespace vumo::ui
