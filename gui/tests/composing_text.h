#pragma once

// Test doubles of an element that edits text: a one-line field's input handler with the field's
// own rules for compositions and undo, and the element that hands it to the window.

#include "gui/element/div.h"
#include "gui/element/element.h"
#include "gui/ime/input_handler.h"
#include "gui/ime/utf16_offsets.h"
#include "gui/window/window.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vumo::gui::test {

// A one-line text field's input handler as a text input answers an input method: UTF-8 text
// with byte offsets, a composition range, and undo snapshots grouped by typing. Each character
// is 10 pixels wide.
class ComposingText final : public InputHandler {
public:
    std::string text;
    ByteRange selection;
    std::optional<ByteRange> composition;
    std::vector<std::string> undo_stack;
    bool typing = false;
    size_t typing_offset = 0;

    void move_to(size_t offset)
    {
        selection = { offset, offset };
        typing = false;
    }

    std::optional<std::string> text_for_range(Utf16Range range, Utf16Range* adjusted, Window&, App&) override
    {
        auto const bytes = byte_range_from_utf16(text, range);
        if (adjusted)
            *adjusted = utf16_range_from_bytes(text, bytes);
        return text.substr(bytes.start, bytes.end - bytes.start);
    }
    std::optional<Utf16Selection> selected_range(Window&, App&) override
    {
        return Utf16Selection { utf16_range_from_bytes(text, selection), false };
    }
    std::optional<Utf16Range> marked_range(Window&, App&) override
    {
        if (!composition)
            return std::nullopt;
        return utf16_range_from_bytes(text, *composition);
    }
    void replace_text(std::optional<Utf16Range> range, std::string_view new_text, Window&, App&) override
    {
        ByteRange const span = range ? byte_range_from_utf16(text, *range) : composition.value_or(selection);
        if (new_text.empty() && !composition && span.start == span.end)
            return;
        bool const joins = typing && span.start == span.end && !new_text.empty() && typing_offset == span.start;
        if (!composition && !joins)
            undo_stack.push_back(text);
        text.replace(span.start, span.end - span.start, new_text);
        size_t const caret = span.start + new_text.size();
        selection = { caret, caret };
        typing = !new_text.empty();
        typing_offset = typing ? caret : span.start;
        composition.reset();
        if (!undo_stack.empty() && undo_stack.back() == text)
            undo_stack.pop_back();
    }
    void replace_and_mark(std::optional<Utf16Range> range, std::string_view new_text,
        std::optional<Utf16Range> new_selection, Window&, App&) override
    {
        ByteRange const span = range ? byte_range_from_utf16(text, *range) : composition.value_or(selection);
        if (!composition) {
            bool const joins = typing && !new_text.empty() && span.start == span.end && typing_offset == span.start;
            if (!joins)
                undo_stack.push_back(text);
        }
        typing = false;
        typing_offset = 0;
        text.replace(span.start, span.end - span.start, new_text);
        if (new_text.empty()) {
            composition.reset();
            if (!undo_stack.empty() && undo_stack.back() == text)
                undo_stack.pop_back();
        } else {
            composition = ByteRange { span.start, span.start + new_text.size() };
        }
        if (new_selection) {
            uint32_t const u0 = utf16_offset_from_utf8(text, span.start);
            uint32_t const n = utf16_length(new_text);
            selection = byte_range_from_utf16(
                text, { u0 + std::min(new_selection->start, n), u0 + std::min(new_selection->end, n) });
        } else {
            size_t const caret = span.start + new_text.size();
            selection = { caret, caret };
        }
    }
    void select_range(Utf16Range range, Window&, App&) override { selection = byte_range_from_utf16(text, range); }
    uint32_t length16(Window&, App&) override { return utf16_length(text); }
    std::optional<Bounds> bounds_for_range(Utf16Range range, Bounds element, Window&, App&) override
    {
        auto const x0 = static_cast<float>(std::min(range.start, utf16_length(text))) * 10;
        auto const x1 = static_cast<float>(std::min(range.end, utf16_length(text))) * 10;
        return Bounds { { element.left() + x0, element.top() }, { x1 - x0, element.height() } };
    }
    std::optional<uint32_t> index_for_point(Point point, Window&, App&) override
    {
        return static_cast<uint32_t>(std::max(0.0f, point.x) / 10);
    }
};

// An element that edits text, built on a div: it lays out and paints the div, and while it
// holds the focus it gives the window its input handler with its bounds.
class FieldElement final : public Element {
public:
    FieldElement(ElementId id, FocusHandle focus, std::shared_ptr<InputHandler> handler)
        : m_focus(std::move(focus))
        , m_handler(std::move(handler))
        , m_div(div().id(std::move(id)).track_focus(m_focus).w(px(200)).h(px(24)))
    {
    }

    LayoutId request_layout(Window& window, App& app) override { return m_div.request_layout(window, app); }
    void prepaint(Bounds, Window& window, App& app) override { m_div.prepaint(window, app); }
    void paint(Bounds bounds, Window& window, App& app) override
    {
        m_div.paint(window, app);
        if (window.keyboard().is_focused(m_focus))
            window.handle_input(m_focus, m_handler, bounds);
    }

private:
    FocusHandle m_focus;
    std::shared_ptr<InputHandler> m_handler;
    AnyElement m_div;
};

} // namespace vumo::gui::test
