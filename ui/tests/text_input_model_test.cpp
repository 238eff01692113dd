// The text field's model: characters as grapheme clusters, word moves and the word at an offset,
// the edits with their undo groups and the cap on undo steps, the length limit in UTF-16 units,
// the clipboard (line breaks, terminators, bad and huge text), password fields, the owner's
// setters and what the field reports.

#include "gui/test/test_app.h"
#include "platform/utf.h"
#include "ui/tests/text_input_harness.h"
#include "ui/text_input/text_boundaries.h"
#include "ui/text_input/text_input.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace vumo::ui {
namespace {

using gui::Context;
using test::FieldHarness;
using Events = std::vector<InputEvent>;

// "e" with a combining acute accent, a family joined by zero-width joiners, a thumb with a skin
// tone, and the flags of Germany and France (two regional indicators each).
constexpr std::string_view e_acute = "e\xCC\x81";
constexpr std::string_view family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
constexpr std::string_view thumb = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";
constexpr std::string_view flag_de = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
constexpr std::string_view flag_fr = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";

std::string cat(std::initializer_list<std::string_view> parts)
{
    std::string out;
    for (auto part : parts)
        out += part;
    return out;
}

TEST(TextBoundaries, ClustersMoveAsOneCharacter)
{
    std::string const combining = cat({ "a", e_acute, "b" });
    std::string const emoji = cat({ "x", family, thumb, "y" });
    std::string const flags = cat({ flag_de, flag_fr });
    struct {
        char const* what;
        std::string text;
        size_t offset;
        size_t previous;
        size_t next;
    } const cases[] = {
        { "plain letters", "abc", 1, 0, 2 },
        { "before a combining mark", combining, 1, 0, 4 },
        { "after it", combining, 4, 1, 5 },
        { "inside the cluster: back to its start, on to the next", combining, 2, 1, 4 },
        { "a joined family is one", emoji, 1, 0, 1 + family.size() },
        { "a skin tone belongs to its hand", emoji, 1 + family.size(), 1, 1 + family.size() + thumb.size() },
        { "two flags are two clusters", flags, flag_de.size(), 0, flags.size() },
        { "at the start", "abc", 0, 0, 1 },
        { "at the end", "abc", 3, 2, 3 },
        { "past the end", "abc", 9, 2, 3 },
        { "empty text", "", 0, 0, 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(previous_boundary(c.text, c.offset), c.previous);
        EXPECT_EQ(next_boundary(c.text, c.offset), c.next);
    }
}

TEST(TextBoundaries, WordMoves)
{
    std::string const accented = cat({ "cafe", e_acute, " bar" }); // the word runs to byte 7
    std::string const with_emoji = cat({ "ab ", thumb, " cd" }); // "cd" starts at 12
    struct {
        char const* what;
        std::string text;
        size_t from;
        size_t right;
        size_t left;
    } const cases[] = {
        { "from the start of a word", "foo bar", 0, 4, 0 },
        { "from the start of the last word", "foo bar", 4, 7, 0 },
        { "from the end", "foo bar", 7, 7, 4 },
        { "from inside a word", "foo bar", 5, 7, 4 },
        { "a full stop parts words", "foo.bar", 0, 4, 0 },
        { "from the separator", "foo.bar", 3, 4, 0 },
        { "underscores and digits are word characters", "a_1 x", 0, 4, 0 },
        { "runs of separators are crossed", "a -- b", 1, 5, 0 },
        { "a combining mark stays inside its word", accented, 4, 8, 0 },
        { "left from the second word passes the accented one", accented, 11, 11, 8 },
        { "an emoji is a separator", with_emoji, 0, 12, 0 },
        { "left over an emoji", with_emoji, 12, 14, 0 },
        { "from inside the emoji's cluster", with_emoji, 7, 12, 0 },
        { "only separators", " . ", 1, 3, 0 },
        { "empty", "", 0, 0, 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(next_word_start(c.text, c.from), c.right);
        EXPECT_EQ(previous_word_start(c.text, c.from), c.left);
    }
}

TEST(TextBoundaries, WordRangeAtAnOffset)
{
    std::string const accented = cat({ "cafe", e_acute, " x" });
    std::string const emoji = cat({ "hi ", thumb, family, " yo" }); // the emoji run is bytes 3..28
    std::string const flags = cat({ "go ", flag_de, flag_fr });
    struct {
        char const* what;
        std::string text;
        size_t offset;
        TextRange range;
    } const cases[] = {
        { "the end of a word prefers it over the space", "foo bar", 3, { 0, 3 } },
        { "the start of a word", "foo bar", 4, { 4, 7 } },
        { "between two spaces: the spaces", "foo  bar", 4, { 3, 5 } },
        { "the end of the text after punctuation: the word before", "foo.", 4, { 0, 3 } },
        { "the end of the text after a word", "foo", 3, { 0, 3 } },
        { "inside a word", "foo bar", 5, { 4, 7 } },
        { "the first cluster, a separator", " foo", 0, { 0, 1 } },
        { "a word with a combining mark", accented, 2, { 0, 7 } },
        { "inside the combining cluster", accented, 5, { 0, 7 } },
        { "emoji sequences make one run of separators", emoji, 7, { 2, 3 + thumb.size() + family.size() + 1 } },
        { "flags after a word", flags, 3, { 2, flags.size() } },
        { "at the text's end after flags", flags, flags.size(), { 2, flags.size() } },
        { "past the end", "ab cd", 40, { 3, 5 } },
        { "empty text", "", 0, { 0, 0 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(word_range_at(c.text, c.offset), c.range);
    }
}

class TextInputModel : public ::testing::Test {
protected:
    gui::test::TestApp app;
    FieldHarness field { app };
};

TEST_F(TextInputModel, MovesAndSelections)
{
    using Op = std::function<void(TextInput&, Context<TextInput>&)>;
    struct {
        char const* what;
        std::string text;
        TextRange selection;
        bool reversed;
        Op op;
        TextRange expected;
        bool expected_reversed;
    } const cases[] = {
        { "Left with a selection goes to its start", "abcd", { 1, 3 }, false, [](auto& t, auto& cx) { t.left(cx); },
            { 1, 1 }, false },
        { "Right with a selection goes to its end", "abcd", { 1, 3 }, true, [](auto& t, auto& cx) { t.right(cx); },
            { 3, 3 }, false },
        { "Left over a flag", cat({ "a", flag_de }), { 9, 9 }, false, [](auto& t, auto& cx) { t.left(cx); }, { 1, 1 },
            false },
        { "SelectLeft from a caret turns the selection round", "abcd", { 2, 2 }, false,
            [](auto& t, auto& cx) { t.select_left(cx); }, { 1, 2 }, true },
        { "SelectRight moves the head, start when reversed", "abcd", { 1, 3 }, true,
            [](auto& t, auto& cx) { t.select_right(cx); }, { 2, 3 }, true },
        { "WordLeft drops a selection", "foo bar baz", { 5, 9 }, false, [](auto& t, auto& cx) { t.word_left(cx); },
            { 8, 8 }, false },
        { "SelectWordLeft from the end", "foo bar", { 7, 7 }, false, [](auto& t, auto& cx) { t.select_word_left(cx); },
            { 4, 7 }, true },
        { "SelectWordRight", "foo bar", { 0, 0 }, false, [](auto& t, auto& cx) { t.select_word_right(cx); }, { 0, 4 },
            false },
        { "SelectHome from a selection made forwards", "abcd", { 2, 3 }, false,
            [](auto& t, auto& cx) { t.select_home(cx); }, { 0, 2 }, true },
        { "SelectEnd", "abcd", { 1, 1 }, false, [](auto& t, auto& cx) { t.select_end(cx); }, { 1, 4 }, false },
        { "SelectAll", "abcd", { 2, 2 }, true, [](auto& t, auto& cx) { t.select_all(cx); }, { 0, 4 }, false },
        { "Home and End", "abcd", { 2, 2 }, false, [](auto& t, auto& cx) { t.end(cx); }, { 4, 4 }, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        field.reset(c.text);
        field.select(c.selection.start, c.selection.end, c.reversed);
        field.run(c.op);
        EXPECT_EQ(field.selection(), c.expected);
        EXPECT_EQ(field.state().selection_reversed, c.expected_reversed);
        EXPECT_TRUE(field.take_events().empty());
    }
}

TEST_F(TextInputModel, DeletesRemoveWholeClusters)
{
    std::string const accented = cat({ "x", e_acute });
    std::string const emoji = cat({ "x", family, "y" });
    using Op = std::function<void(TextInput&, Context<TextInput>&)>;
    Op const backspace = [](auto& t, auto& cx) { t.backspace(cx); };
    Op const forward = [](auto& t, auto& cx) { t.delete_forward(cx); };
    struct {
        char const* what;
        std::string text;
        size_t caret;
        Op op;
        std::string expected;
        size_t caret_after;
    } const cases[] = {
        { "Backspace after a combining sequence", accented, accented.size(), backspace, "x", 1 },
        { "Backspace after an emoji sequence", emoji, 1 + family.size(), backspace, "xy", 1 },
        { "Delete before an emoji sequence", emoji, 1, forward, "xy", 1 },
        { "Backspace after a flag", cat({ flag_de, flag_fr }), 16, backspace, std::string(flag_de), 8 },
        { "DeleteWordLeft", "foo bar", 7, [](auto& t, auto& cx) { t.delete_word_left(cx); }, "foo ", 4 },
        { "DeleteWordRight", "foo bar", 0, [](auto& t, auto& cx) { t.delete_word_right(cx); }, "bar", 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        field.reset(c.text, c.caret);
        field.run(c.op);
        EXPECT_EQ(field.text(), c.expected);
        EXPECT_EQ(field.selection(), (TextRange { c.caret_after, c.caret_after }));
        EXPECT_EQ(field.take_events(), Events { InputEvent::Changed });
    }

    // With nothing to remove nothing changes and nothing is reported.
    field.reset("ab", 0);
    field.run(backspace);
    field.reset("ab", 2);
    field.run(forward);
    EXPECT_EQ(field.text(), "ab");
    EXPECT_TRUE(field.take_events().empty());
    EXPECT_TRUE(field.state().undo_stack.empty());
}

TEST_F(TextInputModel, UndoGroups)
{
    using Op = std::function<void(FieldHarness&)>;
    auto type = [](std::string_view s) { return Op([s](FieldHarness& f) { f.type(s); }); };
    auto act = [](void (TextInput::*member)(Context<TextInput>&)) {
        return Op([member](FieldHarness& f) { f.run([&](TextInput& t, auto& cx) { (t.*member)(cx); }); });
    };
    struct {
        char const* what;
        std::string start;
        std::vector<Op> ops;
        // The text after each Undo, until nothing is left to undo.
        std::vector<std::string> undone;
    } const cases[] = {
        { "a typed word is one step", "", { type("a"), type("b"), type("c") }, { "" } },
        { "a caret move ends the group", "", { type("a"), type("b"), act(&TextInput::left), type("x") }, { "ab", "" } },
        { "Backspaces in a row are one step", "abcdefg",
            { act(&TextInput::backspace), act(&TextInput::backspace), act(&TextInput::backspace),
                act(&TextInput::backspace), act(&TextInput::backspace) },
            { "abcdefg" } },
        { "Backspace then Delete are two", "abcd",
            { act(&TextInput::left), act(&TextInput::backspace), act(&TextInput::delete_forward) }, { "abd", "abcd" } },
        { "Deletes in a row are one step", "abcd",
            { act(&TextInput::home), act(&TextInput::delete_forward), act(&TextInput::delete_forward) }, { "abcd" } },
        { "typing after Backspace starts a step", "ab", { act(&TextInput::backspace), type("x") }, { "a", "ab" } },
        { "a word delete is a step of its own", "foo bar",
            { act(&TextInput::delete_word_left), act(&TextInput::delete_word_left) }, { "foo ", "foo bar" } },
        { "a paste is a step of its own and typing after it another", "",
            { type("a"), [](FieldHarness& f) { f.run([](TextInput& t, auto& cx) { t.paste(cx); }); }, type("b") },
            { "aP", "a", "" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(app.test_platform().fake_clipboard().write_text("P"));
        field.reset(c.start);
        for (auto const& op : c.ops)
            op(field);
        std::vector<std::string> undone;
        while (!field.state().undo_stack.empty()) {
            field.run([](TextInput& t, auto& cx) { t.undo(cx); });
            undone.emplace_back(field.text());
        }
        EXPECT_EQ(undone, c.undone);
    }
}

TEST_F(TextInputModel, AnEditThatChangesNothingLeavesNoStepButIsReported)
{
    field.reset("abc");
    field.select(1, 2);
    field.type("b");
    EXPECT_EQ(field.text(), "abc");
    EXPECT_TRUE(field.state().undo_stack.empty());
    EXPECT_EQ(field.take_events(), Events { InputEvent::Changed });

    // Undo restores the selection with the text and is reported too.
    field.reset("abc", 1);
    field.type("x");
    field.run([](TextInput& t, auto& cx) { t.undo(cx); });
    EXPECT_EQ(field.text(), "abc");
    EXPECT_EQ(field.selection(), (TextRange { 1, 1 }));
    EXPECT_EQ(field.take_events(), (Events { InputEvent::Changed, InputEvent::Changed }));
    // With nothing to undo, nothing is reported.
    field.run([](TextInput& t, auto& cx) { t.undo(cx); });
    EXPECT_TRUE(field.take_events().empty());
}

TEST_F(TextInputModel, UndoKeepsTheLastHundredSteps)
{
    field.reset("");
    // Each edit after a caret move is a step of its own: 101 of them.
    for (int i = 0; i < 101; ++i) {
        field.type("x");
        field.run([](TextInput& t, auto& cx) { t.end(cx); });
    }
    ASSERT_EQ(field.state().undo_stack.size(), g_undo_limit);
    int undone = 0;
    while (!field.state().undo_stack.empty()) {
        field.run([](TextInput& t, auto& cx) { t.undo(cx); });
        ++undone;
    }
    EXPECT_EQ(undone, 100);
    // The first state, the empty text, is lost.
    EXPECT_EQ(field.text(), "x");
}

TEST_F(TextInputModel, TheLengthLimitCountsUtf16Units)
{
    std::string const smile = "\xF0\x9F\x98\x80";
    struct {
        char const* what;
        std::string text;
        TextRange selection;
        std::string typed;
        bool paste;
        std::string expected;
        size_t caret;
        bool reported;
    } const cases[] = {
        { "a paste is cut to the room left", "abcd", { 4, 4 }, "xyz", true, "abcdx", 5, true },
        { "typing into a full field does nothing", "abcde", { 5, 5 }, "z", false, "abcde", 5, false },
        { "typing over everything selected", "abcde", { 0, 5 }, "z", false, "z", 1, true },
        { "a character beyond the first plane takes two units", "abcd", { 4, 4 }, smile, false, "abcd", 4, false },
        { "and fits in two", "abc", { 3, 3 }, smile, false, "abc" + smile, 7, true },
        { "nothing fits, yet the selection goes", "abcde", { 1, 2 }, smile + "z", true, "acde", 1, true },
        { "the kept text already past the limit", "abcdefg", { 0, 0 }, "x", false, "abcdefg", 0, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        field.run([](TextInput& t, auto&) { t.max_len = 5; });
        field.reset(c.text);
        field.select(c.selection.start, c.selection.end);
        if (c.paste) {
            ASSERT_TRUE(app.test_platform().fake_clipboard().write_text(c.typed));
            field.run([](TextInput& t, auto& cx) { t.paste(cx); });
        } else {
            field.type(c.typed);
        }
        EXPECT_EQ(field.text(), c.expected);
        EXPECT_EQ(field.selection(), (TextRange { c.caret, c.caret }));
        EXPECT_EQ(field.take_events().size(), c.reported ? 1u : 0u);
    }
}

TEST_F(TextInputModel, PastedTextBecomesOneWellFormedLine)
{
    struct {
        char const* what;
        std::string clipboard;
        std::string expected;
    } const cases[] = {
        { "CR LF is two spaces", "a\r\nb", "a  b" },
        { "lone line breaks", "\na\rb\n", " a b " },
        { "the text ends at a NUL, as the system's clipboard text does", std::string("ab\0cd", 5), "ab" },
        { "a lone surrogate becomes a replacement character", "a\xED\xA0\x80z", "a\xEF\xBF\xBDz" },
        { "bytes that are not UTF-8 likewise", "a\xFF\xC3z", "a\xEF\xBF\xBD\xEF\xBF\xBDz" },
        { "tabs and other characters pass", "a\tb\xC3\xA9", "a\tb\xC3\xA9" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        field.reset("");
        ASSERT_TRUE(app.test_platform().fake_clipboard().write_text(c.clipboard));
        field.run([](TextInput& t, auto& cx) { t.paste(cx); });
        EXPECT_EQ(field.text(), c.expected);
        EXPECT_EQ(field.selection().start, c.expected.size());
    }

    // Nothing on the clipboard, an empty text, or only a terminator: nothing happens.
    field.reset("keep");
    app.test_platform().fake_clipboard().clear();
    field.run([](TextInput& t, auto& cx) { t.paste(cx); });
    ASSERT_TRUE(app.test_platform().fake_clipboard().write_text(std::string("\0x", 2)));
    field.run([](TextInput& t, auto& cx) { t.paste(cx); });
    EXPECT_EQ(field.text(), "keep");
    EXPECT_TRUE(field.take_events().empty());
}

TEST_F(TextInputModel, AMegabytePasteIsTakenWhole)
{
    std::string big;
    for (int i = 0; big.size() < (1u << 20); ++i)
        big += fmt::format("word{} ", i);
    big += "\r\n";
    ASSERT_TRUE(app.test_platform().fake_clipboard().write_text(big));
    field.reset("");
    auto const started = std::chrono::steady_clock::now();
    field.run([](TextInput& t, auto& cx) { t.paste(cx); });
    auto const taken = std::chrono::steady_clock::now() - started;
    // Not a limit: the time goes to the test's log for the record.
    RecordProperty(
        "paste_1mb_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(taken).count()));
    ASSERT_EQ(field.text().size(), big.size());
    EXPECT_EQ(field.text().substr(big.size() - 2), "  ");
    // The moves still walk the whole line and land on boundaries.
    field.run([](TextInput& t, auto& cx) { t.word_left(cx); });
    EXPECT_EQ(field.text()[field.selection().start - 1], ' ');
    field.run([](TextInput& t, auto& cx) { t.undo(cx); });
    EXPECT_TRUE(field.text().empty());
}

TEST_F(TextInputModel, PasswordFields)
{
    field.run([](TextInput& t, auto&) { t.masked = true; });
    field.reset("foo bar.baz", 5);
    field.run([](TextInput& t, auto& cx) { t.word_left(cx); });
    EXPECT_EQ(field.selection(), (TextRange { 0, 0 }));
    field.run([](TextInput& t, auto& cx) { t.word_right(cx); });
    EXPECT_EQ(field.selection(), (TextRange { 11, 11 }));

    ASSERT_TRUE(app.test_platform().fake_clipboard().write_text("kept"));
    field.select(0, 3);
    field.run([](TextInput& t, auto& cx) {
        t.copy(cx);
        t.cut(cx);
    });
    EXPECT_EQ(field.text(), "foo bar.baz");
    EXPECT_EQ(*app.test_platform().fake_clipboard().read_text().value(), "kept");
    EXPECT_TRUE(field.take_events().empty());
    // Paste works.
    field.run([](TextInput& t, auto& cx) { t.paste(cx); });
    EXPECT_EQ(field.text(), "kept bar.baz");
}

TEST_F(TextInputModel, CopyAndCutUseTheClipboard)
{
    field.reset("hello world");
    field.select(6, 11);
    field.run([](TextInput& t, auto& cx) { t.copy(cx); });
    EXPECT_EQ(*app.test_platform().fake_clipboard().read_text().value(), "world");
    EXPECT_EQ(field.text(), "hello world");
    field.select(0, 6);
    field.run([](TextInput& t, auto& cx) { t.cut(cx); });
    EXPECT_EQ(*app.test_platform().fake_clipboard().read_text().value(), "hello ");
    EXPECT_EQ(field.text(), "world");
    // An empty selection copies nothing.
    field.run([](TextInput& t, auto& cx) { t.copy(cx); });
    EXPECT_EQ(*app.test_platform().fake_clipboard().read_text().value(), "hello ");
}

TEST_F(TextInputModel, TheOwnersSetters)
{
    field.reset("abc", 1);
    field.run([](TextInput& t, auto& cx) { t.set_text("abc", cx); });
    EXPECT_EQ(field.selection(), (TextRange { 3, 3 }));
    EXPECT_TRUE(field.state().undo_stack.empty());

    field.run([](TextInput& t, auto& cx) { t.set_text("xyz", cx); });
    EXPECT_EQ(field.text(), "xyz");
    EXPECT_EQ(field.state().undo_stack.size(), 1u);
    field.run([](TextInput& t, auto& cx) { t.reset_text("new", cx); });
    EXPECT_TRUE(field.state().undo_stack.empty());
    EXPECT_EQ(field.selection(), (TextRange { 3, 3 }));
    // The setters report nothing; bad bytes from an owner are made well-formed.
    EXPECT_TRUE(field.take_events().empty());
    field.run([](TextInput& t, auto& cx) { t.reset_text("a\xE2\x82", cx); });
    EXPECT_EQ(field.text(), "a\xEF\xBF\xBD");

    // The value leaves out what is still being composed.
    field.reset("abcd");
    field.run([](TextInput& t, auto&) { t.composition_range = TextRange { 2, 4 }; });
    EXPECT_EQ(text_input_value(field.state()), "ab");
}

TEST_F(TextInputModel, EnterAndEscapeGoToTheOwnerOrTheOpenMenu)
{
    field.reset("abc");
    field.run([](TextInput& t, auto& cx) { t.confirm(cx); });
    field.run([](TextInput& t, auto& cx) { t.cancel(cx); });
    EXPECT_EQ(field.take_events(), (Events { InputEvent::Confirm, InputEvent::Cancel }));

    // With the menu open and no row highlighted, Enter only closes it; the next one is reported.
    field.run([](TextInput& t, auto& cx) { t.open_edit_menu({ 0, 0 }, cx); });
    field.run([](TextInput& t, auto& cx) { t.confirm(cx); });
    EXPECT_FALSE(field.state().edit_menu);
    field.run([](TextInput& t, auto& cx) { t.confirm(cx); });
    // Escape closes the menu without Cancel; the next Escape is Cancel.
    field.run([](TextInput& t, auto& cx) { t.open_edit_menu({ 0, 0 }, cx); });
    field.run([](TextInput& t, auto& cx) { t.cancel(cx); });
    EXPECT_FALSE(field.state().edit_menu);
    field.run([](TextInput& t, auto& cx) { t.cancel(cx); });
    EXPECT_EQ(field.take_events(), (Events { InputEvent::Confirm, InputEvent::Cancel }));
}

// Every operation, fed pieces of awkward text and offsets from anywhere (past the end, inside a
// character), leaves the field well-formed with its offsets between whole characters.
TEST_F(TextInputModel, AnyOperationKeepsOffsetsOnCharacterBoundaries)
{
    std::string const pieces[] = { "a", " ", "\xC3\xA9", std::string(e_acute), std::string(family), std::string(thumb),
        std::string(flag_de), "\xED\xA0\x80", "\xFF", "\r\n", std::string("\0", 1), "\xE3\x81\x8B" };
    using Op = std::function<void(TextInput&, Context<TextInput>&, uint32_t)>;
    auto const piece = [&](uint32_t r) { return pieces[r % std::size(pieces)]; };
    Op const ops[] = {
        [&](auto& t, auto& cx, uint32_t r) { t.replace_text(std::nullopt, piece(r), cx); },
        [&](auto& t, auto& cx, uint32_t r) {
            t.replace_text(TextRange { r % 40, r % 23 }, piece(r >> 8), cx);
        },
        [&](auto& t, auto& cx, uint32_t r) { t.replace_and_mark(std::nullopt, piece(r), std::nullopt, cx); },
        [&](auto& t, auto& cx, uint32_t r) {
            t.replace_and_mark(TextRange { r % 31, r % 37 }, piece(r >> 4), gui::Utf16Range { r % 5, r % 9 }, cx);
        },
        [](auto& t, auto& cx, uint32_t r) { t.move_to(r % 50, cx); },
        [](auto& t, auto& cx, uint32_t r) { t.select_to(r % 50, cx); },
        [](auto& t, auto& cx, uint32_t) { t.backspace(cx); },
        [](auto& t, auto& cx, uint32_t) { t.delete_forward(cx); },
        [](auto& t, auto& cx, uint32_t) { t.delete_word_left(cx); },
        [](auto& t, auto& cx, uint32_t) { t.select_word_right(cx); },
        [](auto& t, auto& cx, uint32_t) { t.select_left(cx); },
        [](auto& t, auto& cx, uint32_t) { t.undo(cx); },
        [](auto& t, auto& cx, uint32_t) { t.paste(cx); },
        [](auto& t, auto& cx, uint32_t) { t.cut(cx); },
        [](auto& t, auto& cx, uint32_t r) { t.set_text(std::string("x\xE2\x82") + std::to_string(r % 7), cx); },
    };
    std::minstd_rand random(20240611);
    for (int round = 0; round < 3000; ++round) {
        uint32_t const which = static_cast<uint32_t>(random());
        uint32_t const arg = static_cast<uint32_t>(random());
        if (which % 9 == 0) {
            ASSERT_TRUE(app.test_platform().fake_clipboard().write_text(piece(arg >> 3)));
        }
        field.run([&](TextInput& t, auto& cx) { ops[which % std::size(ops)](t, cx, arg); });
        TextInput const& t = field.state();
        std::string_view const text = t.text.view();
        SCOPED_TRACE(round);
        ASSERT_TRUE(is_valid_utf8(text));
        ASSERT_LE(t.selected_range.start, t.selected_range.end);
        ASSERT_LE(t.selected_range.end, text.size());
        ASSERT_TRUE(is_char_boundary(text, t.selected_range.start));
        ASSERT_TRUE(is_char_boundary(text, t.selected_range.end));
        if (t.composition_range) {
            ASSERT_LE(t.composition_range->end, text.size());
            ASSERT_TRUE(is_char_boundary(text, t.composition_range->start));
            ASSERT_TRUE(is_char_boundary(text, t.composition_range->end));
        }
        ASSERT_LE(t.undo_stack.size(), g_undo_limit);
    }
}

} // namespace
} // namespace vumo::ui
