#pragma once

// What an element that edits text gives the window so that typed text and input methods reach it.
// The element registers its handler with Window::handle_input while it paints, each frame it holds
// the focus; the window keeps the handler of the frame on screen.
//
// The system's input methods count text in UTF-16 code units, so every range and offset here does
// too; the text itself travels as UTF-8. A range the platform sends has start <= end; one that
// falls inside a character is the handler's to move to a character boundary.
//
// Every call comes on the UI thread inside an update of the App, so a handler may update the
// entities it edits.

#include "gui/forward.h"
#include "gui/layout/geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vumo::gui {

struct Utf16Range {
    uint32_t start = 0;
    uint32_t end = 0;

    bool empty() const { return start == end; }
    friend bool operator==(Utf16Range, Utf16Range) = default;
};

struct Utf16Selection {
    Utf16Range range;
    // The moving end is the start.
    bool reversed = false;

    friend bool operator==(Utf16Selection const&, Utf16Selection const&) = default;
};

class InputHandler {
public:
    virtual ~InputHandler() = default;

    // The text in `range`; `adjusted`, when given, gets the range the text was taken from (the
    // asked one moved to character boundaries).
    virtual std::optional<std::string> text_for_range(Utf16Range range, Utf16Range* adjusted, Window&, App&) = 0;
    virtual std::optional<Utf16Selection> selected_range(Window&, App&) = 0;
    // The text being composed by an input method; none while no composition is under way.
    virtual std::optional<Utf16Range> marked_range(Window&, App&) = 0;
    // Replaces `range` (without one: the composition, else the selection) and ends a composition.
    virtual void replace_text(std::optional<Utf16Range> range, std::string_view text, Window&, App&) = 0;
    // Replaces `range` (without one: the composition, else the selection) with text that is still
    // being composed, which becomes the marked range; empty text ends the composition uncommitted.
    // `selection` is relative to the new text.
    virtual void replace_and_mark(
        std::optional<Utf16Range> range, std::string_view text, std::optional<Utf16Range> selection, Window&, App&)
        = 0;
    virtual void select_range(Utf16Range range, Window&, App&) = 0;
    virtual uint32_t length16(Window&, App&) = 0;
    // Where the text of `range` lies in the window, given the element's bounds; none when the
    // handler cannot tell (the system then places its windows by its own rules).
    virtual std::optional<Bounds> bounds_for_range(Utf16Range range, Bounds element_bounds, Window&, App&) = 0;
    // The offset of the character boundary nearest a point of the window; none outside the text.
    virtual std::optional<uint32_t> index_for_point(Point point, Window&, App&) = 0;
};

} // namespace vumo::gui
