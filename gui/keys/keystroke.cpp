#include "gui/keys/keystroke.h"

#include "platform/utf.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace vumo::gui {

namespace {

struct NamedKey {
    std::string_view name;
    std::string_view display;
};

constexpr std::array g_named_keys {
    NamedKey { "up", "Up" },
    NamedKey { "down", "Down" },
    NamedKey { "left", "Left" },
    NamedKey { "right", "Right" },
    NamedKey { "pageup", "Page Up" },
    NamedKey { "pagedown", "Page Down" },
    NamedKey { "home", "Home" },
    NamedKey { "end", "End" },
    NamedKey { "enter", "Enter" },
    NamedKey { "escape", "Esc" },
    NamedKey { "tab", "Tab" },
    NamedKey { "space", "Space" },
    NamedKey { "backspace", "Backspace" },
    NamedKey { "delete", "Delete" },
    NamedKey { "insert", "Insert" },
    NamedKey { "menu", "Menu" },
    NamedKey { "back", "Back" },
    NamedKey { "forward", "Forward" },
};

constexpr int g_last_function_key = 24;

char to_lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char to_upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string lower_ascii(std::string_view text)
{
    std::string out(text);
    std::ranges::transform(out, out.begin(), to_lower_ascii);
    return out;
}

// The code point at the start of `text` and its length in bytes; a byte that does not start a
// well-formed sequence comes back as itself with length 1 and `valid` false.
struct Decoded {
    char32_t code_point;
    size_t length;
    bool valid;
};

Decoded decode_one(std::string_view text)
{
    auto const byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    uint8_t const lead = byte(0);
    if (lead < 0x80)
        return { lead, 1, true };
    size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return { lead, 1, false };
    }
    if (text.size() < length)
        return { lead, 1, false };
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return { lead, 1, false };
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return { lead, 1, false };
    return { cp, length, true };
}

bool is_control(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

Error not_a_keystroke(std::string_view text, std::string_view why)
{
    return Error::from_kind(ErrorKind::InvalidInput, fmt::format("\"{}\" is not a keystroke: {}", text, why));
}

bool* modifier_flag(Modifiers& mods, std::string_view word)
{
    std::string const lower = lower_ascii(word);
    if (lower == "ctrl")
        return &mods.ctrl;
    if (lower == "alt")
        return &mods.alt;
    if (lower == "shift")
        return &mods.shift;
    if (lower == "win")
        return &mods.win;
    if (lower == "fn")
        return &mods.fn;
    return nullptr;
}

std::optional<int> function_key_number(std::string_view key)
{
    if (key.size() < 2 || key.size() > 3 || key[0] != 'f' || key[1] == '0')
        return std::nullopt;
    int number = 0;
    for (char c : key.substr(1)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + (c - '0');
    }
    if (number < 1 || number > g_last_function_key)
        return std::nullopt;
    return number;
}

// The canonical name of a key text, or nothing when no key has that name.
std::optional<std::string> canonical_key(std::string_view key)
{
    if (key.empty())
        return std::nullopt;
    std::string const lower = lower_ascii(key);
    for (auto const& named : g_named_keys) {
        if (named.name == lower)
            return lower;
    }
    if (function_key_number(lower))
        return lower;
    Decoded const first = decode_one(key);
    if (!first.valid || first.length != key.size() || is_white_space(first.code_point) || is_control(first.code_point))
        return std::nullopt;
    // A single character names the key that shows it; letters are keys, not cases.
    return first.length == 1 ? std::string(1, to_lower_ascii(key[0])) : std::string(key);
}

std::optional<std::string> typed_text(Modifiers const& mods, std::string const& key)
{
    if (mods.command())
        return std::nullopt;
    if (key == "space")
        return " ";
    if (decode_one(key).length != key.size())
        return std::nullopt;
    if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z')
        return std::string(1, mods.shift ? to_upper_ascii(key[0]) : key[0]);
    // What Shift does to other keys depends on the layout; key events carry the real text.
    if (mods.shift)
        return std::nullopt;
    return key;
}

} // namespace

Result<Keystroke> Keystroke::parse(std::string_view text)
{
    if (text.empty())
        return not_a_keystroke(text, "it is empty");
    Keystroke result;
    std::string_view rest = text;
    // A "-" that starts the rest is the minus key, not a joint: "ctrl--", "-".
    for (size_t dash; (dash = rest.find('-')) != std::string_view::npos && dash > 0;) {
        std::string_view const word = rest.substr(0, dash);
        bool* flag = modifier_flag(result.mods, word);
        if (!flag)
            return not_a_keystroke(text, fmt::format("\"{}\" is not a modifier", word));
        if (*flag)
            return not_a_keystroke(text, fmt::format("\"{}\" is given twice", word));
        if (dash + 1 == rest.size())
            return not_a_keystroke(text, "no key follows the modifiers");
        *flag = true;
        rest.remove_prefix(dash + 1);
    }
    auto key = canonical_key(rest);
    if (!key)
        return not_a_keystroke(text, fmt::format("\"{}\" is not a key", rest));
    result.key = std::move(*key);
    result.key_char = typed_text(result.mods, result.key);
    return result;
}

std::string Keystroke::canonical() const
{
    std::string out;
    auto const add = [&](bool on, std::string_view word) {
        if (on) {
            out += word;
            out += '-';
        }
    };
    add(mods.fn, "fn");
    add(mods.ctrl, "ctrl");
    add(mods.alt, "alt");
    add(mods.win, "win");
    add(mods.shift, "shift");
    out += key;
    return out;
}

std::string Keystroke::display() const
{
    std::string out;
    auto const add = [&](bool on, std::string_view word) {
        if (on) {
            out += word;
            out += '+';
        }
    };
    add(mods.fn, "Fn");
    add(mods.ctrl, "Ctrl");
    add(mods.alt, "Alt");
    add(mods.win, "Win");
    add(mods.shift, "Shift");
    auto const named = std::ranges::find(g_named_keys, key, &NamedKey::name);
    if (named != g_named_keys.end())
        out += named->display;
    else if (function_key_number(key))
        out += 'F', out += key.substr(1);
    else if (key.size() == 1)
        out += to_upper_ascii(key[0]);
    else
        out += key;
    return out;
}

Result<std::vector<Keystroke>> parse_keystrokes(std::string_view text)
{
    std::vector<Keystroke> keys;
    size_t start = 0;
    size_t i = 0;
    auto const take = [&](size_t end) -> Result<void> {
        if (end > start)
            keys.push_back(VUMO_TRY(Keystroke::parse(text.substr(start, end - start))));
        return {};
    };
    while (i < text.size()) {
        Decoded const d = decode_one(text.substr(i));
        if (d.valid && is_white_space(d.code_point)) {
            VUMO_TRY(take(i));
            start = i + d.length;
        }
        i += d.length;
    }
    VUMO_TRY(take(text.size()));
    if (keys.empty())
        return Error::from_kind(ErrorKind::InvalidInput, "no keystroke is given");
    return keys;
}

std::string canonical_text(std::span<Keystroke const> keys)
{
    std::string out;
    for (auto const& k : keys) {
        if (!out.empty())
            out += ' ';
        out += k.canonical();
    }
    return out;
}

std::string display_text(std::span<Keystroke const> keys)
{
    std::string out;
    for (auto const& k : keys) {
        if (!out.empty())
            out += ' ';
        out += k.display();
    }
    return out;
}

} // namespace vumo::gui
