#pragma once

// Keystrokes in the text form of key bindings: modifier words joined to a key name by "-", in
// lower case ("ctrl-shift-p", "alt-enter", "f5", "ctrl--" for Ctrl with the minus key). Bindings
// may hold a sequence of several, separated by white space ("ctrl-k ctrl-c").
//
// A key is the physical key, named by what it shows without Shift: "ctrl-shift-=" is Ctrl, Shift
// and the "=" key; "+" is never a key of a US layout, though other layouts may have one.

#include "platform/error.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::gui {

struct Modifiers {
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool win = false;
    bool fn = false;

    bool any() const { return ctrl || alt || shift || win || fn; }
    // Held keys that turn a key into a command rather than typing: all but Shift.
    bool command() const { return ctrl || alt || win || fn; }
    friend bool operator==(Modifiers const&, Modifiers const&) = default;
};

struct Keystroke {
    Modifiers mods;
    // The key's name in lower case: "a", "5", "=", "f5", "pageup", "menu" (the context-menu
    // key), "back" and "forward" (the navigation keys).
    std::string key;
    // The text the keystroke types, if any: "a" for "a", "A" for "shift-a", " " for "space";
    // nothing while Ctrl, Alt, Win or Fn is held. Key events fill it from the keyboard layout.
    std::optional<std::string> key_char;

    static Result<Keystroke> parse(std::string_view text);

    // Modifier words in the order fn, ctrl, alt, win, shift, then the key: "ctrl-shift-p".
    std::string canonical() const;
    // As shown to the user: "Ctrl+Shift+P", "Alt+Enter", "Page Up", "Ctrl+-".
    std::string display() const;

    // The same modifiers and key, whatever text they type: what bindings compare.
    bool same_key(Keystroke const& other) const { return mods == other.mods && key == other.key; }

    friend bool operator==(Keystroke const&, Keystroke const&) = default;
};

// Splits at white space (any Unicode white space) and parses each part; an empty text or a part
// that is not a keystroke is an error.
Result<std::vector<Keystroke>> parse_keystrokes(std::string_view text);

// The canonical texts of a sequence joined by single spaces.
std::string canonical_text(std::span<Keystroke const> keys);
std::string display_text(std::span<Keystroke const> keys);

} // namespace vumo::gui

template<> struct fmt::formatter<vumo::gui::Keystroke> : fmt::formatter<std::string_view> {
    auto format(vumo::gui::Keystroke const& k, fmt::format_context& context) const
    {
        return fmt::formatter<std::string_view>::format(k.canonical(), context);
    }
};
