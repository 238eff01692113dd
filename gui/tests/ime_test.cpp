// Typed text and input-method compositions reaching the element that edits text: offsets in
// UTF-16 units, the events the system's composition messages become, and compositions applied
// through the window to a small text field's input handler.

#include "gui/element/div.h"
#include "gui/ime/ime_event.h"
#include "gui/ime/ime_placement.h"
#include "gui/ime/input_handler.h"
#include "gui/ime/utf16_offsets.h"
#include "gui/keys/app_keymap.h"
#include "gui/test/test_app.h"
#include "gui/test/test_window.h"
#include "gui/tests/composing_text.h"
#include "gui/tests/test_actions.h"
#include "gui/window/window.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vumo::gui {
namespace {

TEST(Utf16Offsets, WholeCharactersEitherWay)
{
    // "a😀b": the emoji is 4 bytes and 2 units.
    std::string const text = "a\xF0\x9F\x98\x80"
                             "b";
    struct {
        uint32_t unit;
        size_t byte;
    } const to_bytes[] = { { 0, 0 }, { 1, 1 }, { 2, 5 }, { 3, 5 }, { 4, 6 }, { 9, 6 } };
    for (auto const& c : to_bytes) {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(utf8_offset_from_utf16(text, c.unit), c.byte);
    }
    struct {
        size_t byte;
        uint32_t unit;
    } const to_units[] = { { 0, 0 }, { 1, 1 }, { 2, 3 }, { 3, 3 }, { 5, 3 }, { 6, 4 }, { 40, 4 } };
    for (auto const& c : to_units) {
        SCOPED_TRACE(c.byte);
        EXPECT_EQ(utf16_offset_from_utf8(text, c.byte), c.unit);
    }
    EXPECT_EQ(utf16_length(text), 4u);
    // A range cutting the emoji is taken whole, and the platform is told the range it got.
    auto const bytes = byte_range_from_utf16(text, { 2, 4 });
    EXPECT_EQ(text.substr(bytes.start, bytes.end - bytes.start), "b");
    EXPECT_EQ(utf16_range_from_bytes(text, bytes), (Utf16Range { 3, 4 }));
    // A stray continuation byte counts as one character of one unit.
    EXPECT_EQ(utf16_length("x\x80y"), 3u);
}

TEST(ImeCompositionMessage, BecomesEventsInOrder)
{
    std::u16string const ka = u"\u304B";
    std::u16string const emoji = u"\U0001F600b";
    struct {
        char const* name;
        ImeCompositionMessage message;
        std::vector<ImeEvent> expected;
    } const cases[] = {
        { "composing with the cursor", { {}, u"ka", 1 }, { ImeCompositionUpdate { "ka", Utf16Range { 1, 1 } } } },
        { "composing without a cursor", { {}, u"ka", {} }, { ImeCompositionUpdate { "ka", {} } } },
        { "emptied: what was composed goes", { {}, u"", 0 }, { ImeCompositionUpdate { "", Utf16Range { 0, 0 } } } },
        { "committed", { ka, u"", {} }, { ImeCompositionResult { "\xE3\x81\x8B" } } },
        { "committed, and the next composition begins", { ka, u"n", 1 },
            { ImeCompositionResult { "\xE3\x81\x8B" }, ImeCompositionUpdate { "n", Utf16Range { 1, 1 } } } },
        { "a cursor between the units of a pair goes after it", { {}, emoji, 1 },
            { ImeCompositionUpdate { "\xF0\x9F\x98\x80"
                                     "b",
                Utf16Range { 2, 2 } } } },
        { "a cursor past the end stops there", { {}, u"ab", 7 },
            { ImeCompositionUpdate { "ab", Utf16Range { 2, 2 } } } },
        { "a lone surrogate is replaced", { std::u16string(1, char16_t(0xD800)), {}, {} },
            { ImeCompositionResult { "\xEF\xBF\xBD" } } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ime_events_from_composition(c.message), c.expected);
    }
}

TEST(Utf16CharJoiner, JoinsPairsAndDropsLoneHalves)
{
    struct {
        char const* name;
        std::u16string units;
        std::vector<std::optional<char32_t>> expected;
    } const cases[] = {
        { "plain", u"a", { U'a' } },
        { "a pair", u"\U0001F600", { std::nullopt, U'\U0001F600' } },
        { "a low half alone", std::u16string(1, char16_t(0xDE00)), { std::nullopt } },
        { "a high half followed by a plain unit", std::u16string { char16_t(0xD83D), u'x' }, { std::nullopt, U'x' } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Utf16CharJoiner joiner;
        std::vector<std::optional<char32_t>> got;
        for (char16_t const unit : c.units)
            got.push_back(joiner.feed(unit));
        EXPECT_EQ(got, c.expected);
    }
}

TEST(ImePlacement, FollowsTheCompositionAndTheCaret)
{
    struct {
        char const* name;
        std::optional<Utf16Range> marked;
        std::optional<Utf16Selection> selected;
        ImeAnchors expected;
    } const anchors[] = {
        { "composing: from its start, the caret inside it", Utf16Range { 2, 5 }, Utf16Selection { { 4, 4 } },
            { { 2, 2 }, { 4, 4 } } },
        { "a selection made backwards: the caret is its start", std::nullopt, Utf16Selection { { 1, 3 }, true },
            { { 1, 1 }, { 1, 1 } } },
        { "a selection made forwards: its end", std::nullopt, Utf16Selection { { 1, 3 }, false },
            { { 3, 3 }, { 3, 3 } } },
        { "nothing known", std::nullopt, std::nullopt, { { 0, 0 }, { 0, 0 } } },
    };
    for (auto const& c : anchors) {
        SCOPED_TRACE(c.name);
        auto const got = ime_anchors(c.marked, c.selected);
        EXPECT_EQ(got.composition_start, c.expected.composition_start);
        EXPECT_EQ(got.caret, c.expected.caret);
    }

    // Device pixels at 150 %; an empty caret still excludes a pixel's width.
    Bounds const start { { 30, 40 }, { 0, 24 } };
    Bounds const caret { { 50, 40 }, { 0, 24 } };
    EXPECT_EQ(ime_placement(start, caret, 1.5f), (ImePlacement { 45, 60, { 75, 60, 76, 96 } }));
    // Without bounds the system places its windows itself.
    EXPECT_EQ(ime_placement(std::nullopt, caret, 1), std::nullopt);
    EXPECT_EQ(ime_placement(start, std::nullopt, 1), std::nullopt);
}

using test::ComposingText;
using test::FieldElement;

class ImeWindowTest : public ::testing::Test {
protected:
    ImeWindowTest()
        : window(app, [this](Window&, App&) -> AnyElement {
            auto form
                = div()
                      .id("form")
                      .flex_col()
                      .child(FieldElement("first", first_focus, first))
                      .on_text_input([this](std::string_view text, Window&, App&) { listener_text += text; })
                      .on_action<test_actions::explorer::Refresh>([this](auto const&, Window&, App&) { ++refreshes; });
            if (show_second)
                form.child(FieldElement("second", second_focus, second));
            return form;
        })
    {
        window.window().focus(first_focus);
        window.settle();
    }

    void send_all(std::vector<ImeEvent> const& events)
    {
        for (auto const& event : events)
            window.send(event);
    }

    test::TestApp app;
    FocusHandle first_focus;
    FocusHandle second_focus;
    std::shared_ptr<ComposingText> first = std::make_shared<ComposingText>();
    std::shared_ptr<ComposingText> second = std::make_shared<ComposingText>();
    bool show_second = true;
    std::string listener_text;
    int refreshes = 0;
    test::TestWindow window;
};

struct Step {
    std::optional<ImeEvent> event;
    // Without an event: the caret moves there (a caret key), which ends the undo group.
    size_t move_to = 0;
};

Step ime(ImeEvent event) { return { std::move(event) }; }
Step caret(size_t offset) { return { std::nullopt, offset }; }
Step update(char const* text, std::optional<Utf16Range> selection = {})
{
    return ime(ImeCompositionUpdate { text, selection });
}

TEST_F(ImeWindowTest, CompositionsReachTheFocusedHandler)
{
    // か U+304B, な U+306A: three bytes, one unit each.
    struct {
        char const* name;
        std::string text;
        ByteRange selection;
        std::vector<Step> steps;
        std::string expected_text;
        std::optional<ByteRange> expected_composition;
        ByteRange expected_selection;
        size_t expected_undo_steps;
    } const cases[] = {
        { "composing at the caret inside the text", "ab", { 1, 1 },
            { ime(ImeCompositionStart {}), update("k", Utf16Range { 1, 1 }), update("ka", Utf16Range { 2, 2 }) },
            "akab", ByteRange { 1, 3 }, { 3, 3 }, 1 },
        { "committing replaces the composition, the caret after it", "ab", { 1, 1 },
            { ime(ImeCompositionStart {}), update("k"), update("ka"), ime(ImeCompositionResult { "\xE3\x81\x8B" }),
                ime(ImeCompositionEnd {}) },
            "a\xE3\x81\x8B"
            "b",
            std::nullopt, { 4, 4 }, 1 },
        { "emptied then ended: the text as it was, nothing to undo", "ab", { 1, 1 },
            { ime(ImeCompositionStart {}), update("k"), update(""), ime(ImeCompositionEnd {}) }, "ab", std::nullopt,
            { 1, 1 }, 0 },
        { "ended without a result: the composition goes", "ab", { 1, 1 },
            { ime(ImeCompositionStart {}), update("ka"), ime(ImeCompositionEnd {}) }, "ab", std::nullopt, { 1, 1 }, 0 },
        { "a selection inside the composition covers what it names", "", { 0, 0 },
            { ime(ImeCompositionStart {}), update("\xE3\x81\x8B\xE3\x81\xAA", Utf16Range { 0, 1 }) },
            "\xE3\x81\x8B\xE3\x81\xAA", ByteRange { 0, 6 }, { 0, 3 }, 1 },
        { "a composition replaces the selection", "abc", { 0, 1 }, { ime(ImeCompositionStart {}), update("x") }, "xbc",
            ByteRange { 0, 1 }, { 1, 1 }, 1 },
        { "an emptied composition that is not there leaves the selection", "abc", { 0, 2 },
            { update(""), ime(ImeCompositionEnd {}) }, "abc", std::nullopt, { 0, 2 }, 0 },
        { "typing then composing right after it is one undo step", "", { 0, 0 },
            { ime(ImeChar { U'x' }), ime(ImeCompositionStart {}), update("k"),
                ime(ImeCompositionResult { "\xE3\x81\x8B" }), ime(ImeCompositionEnd {}) },
            "x\xE3\x81\x8B", std::nullopt, { 4, 4 }, 1 },
        { "composing after a caret move is a step of its own", "", { 0, 0 },
            { ime(ImeChar { U'x' }), caret(0), ime(ImeCompositionStart {}), update("k"),
                ime(ImeCompositionResult { "\xE3\x81\x8B" }), ime(ImeCompositionEnd {}) },
            "\xE3\x81\x8Bx", std::nullopt, { 3, 3 }, 2 },
        { "characters are typed; control characters are keys", "", { 0, 0 },
            { ime(ImeChar { U'\U0001F600' }), ime(ImeChar { U'\b' }), ime(ImeChar { 0x85 }), ime(ImeChar { U'!' }) },
            "\xF0\x9F\x98\x80!", std::nullopt, { 5, 5 }, 1 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        *first = ComposingText {};
        first->text = c.text;
        first->selection = c.selection;
        for (auto const& step : c.steps) {
            if (step.event)
                EXPECT_TRUE(window.send(*step.event) || std::holds_alternative<ImeChar>(*step.event));
            else
                first->move_to(step.move_to);
        }
        EXPECT_EQ(first->text, c.expected_text);
        EXPECT_EQ(first->composition, c.expected_composition);
        EXPECT_EQ(first->selection, c.expected_selection);
        EXPECT_EQ(first->undo_stack.size(), c.expected_undo_steps);
    }
    EXPECT_EQ(second->text, "");
    EXPECT_EQ(listener_text, "");
}

TEST_F(ImeWindowTest, OnlyTheLiveFocusTakesInput)
{
    window.window().focus(second_focus);
    window.settle();
    send_all({ ImeCompositionStart {}, ImeCompositionUpdate { "k", {} } });
    EXPECT_EQ(first->text, "");
    EXPECT_EQ(second->text, "k");
    ASSERT_NE(window.window().focused_input(), nullptr);
    EXPECT_EQ(window.window().focused_input()->bounds, (Bounds { { 0, 24 }, { 200, 24 } }));

    // The focused field is no longer drawn: nobody takes input methods, and typed text goes to
    // the text listeners as it does without a field.
    show_second = false;
    window.window().refresh();
    window.settle();
    EXPECT_EQ(window.window().focused_input(), nullptr);
    EXPECT_FALSE(window.send(ImeCompositionUpdate { "ka", {} }));
    EXPECT_EQ(second->text, "k");
    window.simulate_text("z");
    EXPECT_EQ(listener_text, "z");
    window.window().focus(first_focus);
    window.settle();
    window.simulate_text("q");
    EXPECT_EQ(first->text, "q");
    EXPECT_EQ(listener_text, "z");
}

TEST_F(ImeWindowTest, MovingTheFocusKeepsWhatWasComposed)
{
    send_all({ ImeCompositionStart {}, ImeCompositionUpdate { "ka", {} } });
    window.window().focus(second_focus);
    window.settle();
    EXPECT_EQ(first->text, "ka");
    EXPECT_EQ(first->composition, std::nullopt);
    EXPECT_EQ(first->undo_stack.size(), 1u);
    // The input method, told to forget it, empties and ends its composition in the new field.
    send_all({ ImeCompositionUpdate { "", {} }, ImeCompositionEnd {} });
    EXPECT_EQ(second->text, "");
    EXPECT_EQ(first->text, "ka");
}

TEST_F(ImeWindowTest, TextOfAKeyABindingTookIsNotTyped)
{
    bind_keys(app, { bind_key<test_actions::explorer::Refresh>("x", std::nullopt) });
    ASSERT_TRUE(window.simulate_keystrokes("y x"));
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(first->text, "y");
    // The character of the taken key, as the system would still send it.
    window.send(KeyDownEvent { *Keystroke::parse("x"), false });
    EXPECT_FALSE(window.send(ImeChar { U'x' }));
    EXPECT_EQ(first->text, "y");
}

} // namespace
} // namespace vumo::gui
