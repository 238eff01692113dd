#pragma once

// Input-method events: what the system's input method and typed characters do to the focused
// text, as the window hands them to its input handler. The Win32 window makes them from
// WM_IME_COMPOSITION and friends and from WM_CHAR; tests send them directly, as no input method
// runs without a desktop.
//
// A composition runs: start, updates (each gives the whole text composed so far, which replaces
// the last one), then either a result (the text is committed) or an end without one (the user
// cancelled, and the composed text goes).

#include "gui/ime/input_handler.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vumo::gui {

struct ImeCompositionStart {
    friend bool operator==(ImeCompositionStart, ImeCompositionStart) = default;
};

struct ImeCompositionUpdate {
    std::string text;
    // Relative to `text`, in UTF-16 units: the input method's cursor (an empty range) or the
    // clause being converted. None puts the caret after the text.
    std::optional<Utf16Range> selection;

    friend bool operator==(ImeCompositionUpdate const&, ImeCompositionUpdate const&) = default;
};

struct ImeCompositionResult {
    std::string text;

    friend bool operator==(ImeCompositionResult const&, ImeCompositionResult const&) = default;
};

struct ImeCompositionEnd {
    friend bool operator==(ImeCompositionEnd, ImeCompositionEnd) = default;
};

// A character typed by a key (or sent by an input method without a composition).
struct ImeChar {
    char32_t character = 0;

    friend bool operator==(ImeChar, ImeChar) = default;
};

using ImeEvent
    = std::variant<ImeCompositionStart, ImeCompositionUpdate, ImeCompositionResult, ImeCompositionEnd, ImeChar>;

// Typed characters that are text: control characters are keys (Enter, Tab, Backspace, Ctrl with a
// letter), not text.
bool is_text_character(char32_t character);

// Applies one event to the handler: an update replaces the composition (or the selection, when
// none is under way) and marks the new text; a result replaces it and ends the composition; an
// end with a composition still marked removes it; a character replaces the selection, unless it
// is a control character.
void apply_ime_event(InputHandler& handler, ImeEvent const& event, Window& window, App& app);

// What one WM_IME_COMPOSITION carried, in the system's UTF-16.
struct ImeCompositionMessage {
    // GCS_RESULTSTR: text committed by this message.
    std::optional<std::u16string> result;
    // GCS_COMPSTR: the text being composed now (empty when the composition was emptied).
    std::optional<std::u16string> composition;
    // GCS_CURSORPOS, in units of `composition`.
    std::optional<uint32_t> cursor;
};

// The events of one composition message, in order: the committed text first, then the new
// composition that may follow it in the same message.
std::vector<ImeEvent> ime_events_from_composition(ImeCompositionMessage const& message);

// Joins the two units of a surrogate pair that arrive in two WM_CHAR messages. A lone unit of a
// pair gives nothing.
class Utf16CharJoiner {
public:
    std::optional<char32_t> feed(char16_t unit);

private:
    char16_t m_high = 0;
};

// UTF-16 from the system as UTF-8; a lone surrogate becomes U+FFFD.
std::string utf8_from_utf16(std::u16string_view text);

} // namespace vumo::gui
