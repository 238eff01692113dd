#include "gui/ime/ime_event.h"

#include "platform/utf.h"

#include <algorithm>
#include <utility>

namespace vumo::gui {

namespace {

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

} // namespace

bool is_text_character(char32_t character)
{
    if (character < 0x20 || (character >= 0x7F && character <= 0x9F))
        return false;
    return !is_high_surrogate(character) && !is_low_surrogate(character) && character <= 0x10FFFF;
}

void apply_ime_event(InputHandler& handler, ImeEvent const& event, Window& window, App& app)
{
    std::visit(
        [&](auto const& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, ImeCompositionStart>) {
                // The composition begins with its first text, which replaces the selection.
            } else if constexpr (std::is_same_v<E, ImeCompositionUpdate>) {
                // Emptying a composition that is not there (one the window committed when the
                // focus moved) must not clear the selection.
                if (e.text.empty() && !handler.marked_range(window, app))
                    return;
                handler.replace_and_mark(std::nullopt, e.text, e.selection, window, app);
            } else if constexpr (std::is_same_v<E, ImeCompositionResult>) {
                handler.replace_text(std::nullopt, e.text, window, app);
            } else if constexpr (std::is_same_v<E, ImeCompositionEnd>) {
                // Ended without a result: what was composed goes.
                if (handler.marked_range(window, app))
                    handler.replace_and_mark(std::nullopt, {}, std::nullopt, window, app);
            } else if constexpr (std::is_same_v<E, ImeChar>) {
                if (!is_text_character(e.character))
                    return;
                std::string text;
                append_utf8(text, e.character);
                handler.replace_text(std::nullopt, text, window, app);
            }
        },
        event);
}

std::vector<ImeEvent> ime_events_from_composition(ImeCompositionMessage const& message)
{
    std::vector<ImeEvent> events;
    if (message.result)
        events.push_back(ImeCompositionResult { utf8_from_utf16(*message.result) });
    // After a commit an empty composition only says that nothing is composed any more; on its
    // own it clears what was composed.
    if (message.composition && !(message.result && message.composition->empty())) {
        ImeCompositionUpdate update { utf8_from_utf16(*message.composition), std::nullopt };
        if (message.cursor) {
            auto const length = static_cast<uint32_t>(message.composition->size());
            uint32_t cursor = std::min(*message.cursor, length);
            // A cursor between the units of a pair goes after the character.
            if (cursor > 0 && cursor < length && is_low_surrogate((*message.composition)[cursor]))
                ++cursor;
            update.selection = Utf16Range { cursor, cursor };
        }
        events.push_back(std::move(update));
    }
    return events;
}

std::optional<char32_t> Utf16CharJoiner::feed(char16_t unit)
{
    char16_t const high = std::exchange(m_high, 0);
    if (is_high_surrogate(unit)) {
        m_high = unit;
        return std::nullopt;
    }
    if (is_low_surrogate(unit)) {
        if (!high)
            return std::nullopt;
        return 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (static_cast<char32_t>(unit) - 0xDC00);
    }
    return unit;
}

std::string utf8_from_utf16(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (is_high_surrogate(c) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if (is_high_surrogate(c) || is_low_surrogate(c)) {
            c = 0xFFFD;
        }
        append_utf8(out, c);
    }
    return out;
}

} // namespace vumo::gui
