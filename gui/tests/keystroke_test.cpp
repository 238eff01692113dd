#include "gui/keys/keystroke.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace vumo::gui;

TEST(Keystroke, ParsesToCanonicalAndDisplayTexts)
{
    struct {
        char const* text;
        char const* canonical;
        char const* display;
        std::optional<std::string> typed;
    } const cases[] = {
        { "ctrl-shift-p", "ctrl-shift-p", "Ctrl+Shift+P", std::nullopt },
        // Modifier words in any order and case come back in the one order.
        { "shift-ctrl-p", "ctrl-shift-p", "Ctrl+Shift+P", std::nullopt },
        { "Shift-Alt-Win-Ctrl-Fn-Home", "fn-ctrl-alt-win-shift-home", "Fn+Ctrl+Alt+Win+Shift+Home", std::nullopt },
        { "alt-shift-left", "alt-shift-left", "Alt+Shift+Left", std::nullopt },
        // A leading "-" is the minus key itself.
        { "ctrl--", "ctrl--", "Ctrl+-", std::nullopt },
        { "-", "-", "-", "-" },
        { "ctrl-=", "ctrl-=", "Ctrl+=", std::nullopt },
        { "=", "=", "=", "=" },
        { "ctrl-,", "ctrl-,", "Ctrl+,", std::nullopt },
        { "f5", "f5", "F5", std::nullopt },
        { "ctrl-f24", "ctrl-f24", "Ctrl+F24", std::nullopt },
        { "pageup", "pageup", "Page Up", std::nullopt },
        { "ctrl-pagedown", "ctrl-pagedown", "Ctrl+Page Down", std::nullopt },
        { "escape", "escape", "Esc", std::nullopt },
        { "shift-menu", "shift-menu", "Shift+Menu", std::nullopt },
        { "back", "back", "Back", std::nullopt },
        { "alt-forward", "alt-forward", "Alt+Forward", std::nullopt },
        { "ctrl-alt-space", "ctrl-alt-space", "Ctrl+Alt+Space", std::nullopt },
        // Letters name keys, whatever their case; what they type follows Shift.
        { "A", "a", "A", "a" },
        { "shift-a", "shift-a", "Shift+A", "A" },
        { "space", "space", "Space", " " },
        { "shift-1", "shift-1", "Shift+1", std::nullopt },
        { "\xc3\xb6", "\xc3\xb6", "\xc3\xb6", "\xc3\xb6" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        auto const k = Keystroke::parse(c.text);
        ASSERT_TRUE(k) << k.error().to_string();
        EXPECT_EQ(k->canonical(), c.canonical);
        EXPECT_EQ(k->display(), c.display);
        EXPECT_EQ(k->key_char, c.typed);
        // The canonical text reads back as the same keystroke.
        auto const again = Keystroke::parse(k->canonical());
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *k);
    }
}

TEST(Keystroke, RejectsTextsThatAreNoKeystroke)
{
    char const* const cases[] = {
        "",
        "ctrl-", // a modifier and its hyphen with no key
        "ctrl-shift-",
        "ctrl-foo", // no such key
        "hyper-a", // no such modifier
        "f5-a", // a key where a modifier should be
        "ctrl-ctrl-a", "--", "ctrl---", "f0", "f25", "ab", " a", "a b", "ctrl-\t",
        "\xff", // not UTF-8
    };
    for (char const* text : cases) {
        SCOPED_TRACE(text);
        auto const k = Keystroke::parse(text);
        ASSERT_FALSE(k) << k->canonical();
        EXPECT_EQ(k.error().kind(), vumo::ErrorKind::InvalidInput);
    }
}

TEST(Keystroke, SequencesSplitAtAnyWhiteSpace)
{
    struct {
        char const* text;
        std::optional<std::string> canonical;
    } const cases[] = {
        { "ctrl-k ctrl-c", "ctrl-k ctrl-c" },
        { "  Ctrl-K\t\nshift-ctrl-c  ", "ctrl-k ctrl-shift-c" },
        { "ctrl-k\xe3\x80\x80g", "ctrl-k g" }, // an ideographic space
        { "ctrl-k\xc2\xa0g", "ctrl-k g" }, // a no-break space
        { "f5", "f5" },
        { "", std::nullopt },
        { " \t ", std::nullopt },
        { "ctrl-k ctrl-", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        auto const keys = parse_keystrokes(c.text);
        ASSERT_EQ(keys.has_value(), c.canonical.has_value());
        if (keys) {
            EXPECT_EQ(canonical_text(*keys), *c.canonical);
        }
    }
}
