#include "ui/text_input/text_input_ime.h"

#include "gui/app/app.h"
#include "gui/ime/utf16_offsets.h"

#include <algorithm>
#include <utility>

namespace vumo::ui {

TextRange range_from_utf16(std::string_view text, gui::Utf16Range range)
{
    auto const bytes = gui::byte_range_from_utf16(text, range);
    return { std::min(bytes.start, bytes.end), std::max(bytes.start, bytes.end) };
}

namespace {

gui::Utf16Range utf16_of(std::string_view text, TextRange range)
{
    return gui::utf16_range_from_bytes(text, { range.start, range.end });
}

} // namespace

// ---- The model's side of a composition

void TextInput::replace_and_mark(std::optional<TextRange> range, std::string_view new_text,
    std::optional<gui::Utf16Range> selection, gui::Context<TextInput>& cx)
{
    std::string_view const current = text.view();
    TextRange span = range ? *range : composition_range.value_or(selected_range);
    span = { floor_char_boundary(current, std::min(span.start, span.end)),
        floor_char_boundary(current, std::max(span.start, span.end)) };
    std::string const composed = well_formed(new_text);

    if (!composition_range) {
        // A composition right where typing stopped joins its undo step.
        bool const joins
            = last_edit_kind == EditKind::Typing && !composed.empty() && span.empty() && last_edit_offset == span.start;
        if (!joins)
            push_undo_snapshot();
    }
    pending_edit_kind.reset();
    last_edit_kind.reset();
    last_edit_offset = 0;
    close_edit_menu(cx);

    std::string next;
    next.reserve(current.size() - span.length() + composed.size());
    next.append(current.substr(0, span.start)).append(composed).append(current.substr(span.end));
    text = SharedString(next);

    if (!composed.empty()) {
        composition_range = TextRange { span.start, span.start + composed.size() };
    } else {
        composition_range.reset();
        if (!undo_stack.empty() && undo_stack.back().text == text)
            undo_stack.pop_back();
    }
    if (selection) {
        uint32_t const u0 = gui::utf16_offset_from_utf8(text.view(), span.start);
        uint32_t const n = gui::utf16_length(composed);
        selected_range
            = range_from_utf16(text.view(), { u0 + std::min(selection->start, n), u0 + std::min(selection->end, n) });
    } else {
        size_t const caret = span.start + composed.size();
        selected_range = { caret, caret };
    }
    selection_reversed = false;
    caret_affinity.reset();
    cx.emit(InputEvent::Changed);
    cx.notify();
}

// ---- The input method's questions

std::optional<std::string> TextInputImeHandler::text_for_range(
    gui::Utf16Range range, gui::Utf16Range* adjusted, gui::Window&, gui::App& app)
{
    auto text = m_input.read(app, [&](TextInput const& input) {
        std::string_view const all = input.text.view();
        TextRange const bytes = range_from_utf16(all, range);
        if (adjusted)
            *adjusted = utf16_of(all, bytes);
        return std::string(all.substr(bytes.start, bytes.length()));
    });
    if (!text)
        return std::nullopt;
    return std::move(*text);
}

std::optional<gui::Utf16Selection> TextInputImeHandler::selected_range(gui::Window&, gui::App& app)
{
    auto selection = m_input.read(app, [](TextInput const& input) {
        return gui::Utf16Selection { utf16_of(input.text.view(), input.selected_range), input.selection_reversed };
    });
    if (!selection)
        return std::nullopt;
    return *selection;
}

std::optional<gui::Utf16Range> TextInputImeHandler::marked_range(gui::Window&, gui::App& app)
{
    auto marked = m_input.read(app, [](TextInput const& input) -> std::optional<gui::Utf16Range> {
        if (!input.composition_range)
            return std::nullopt;
        return utf16_of(input.text.view(), *input.composition_range);
    });
    return marked.value_or(std::nullopt);
}

void TextInputImeHandler::replace_text(
    std::optional<gui::Utf16Range> range, std::string_view text, gui::Window&, gui::App& app)
{
    (void)m_input.update(app, [&](TextInput& input, gui::Context<TextInput>& cx) {
        std::optional<TextRange> bytes;
        if (range)
            bytes = range_from_utf16(input.text.view(), *range);
        input.replace_text(bytes, text, cx);
    });
}

void TextInputImeHandler::replace_and_mark(std::optional<gui::Utf16Range> range, std::string_view text,
    std::optional<gui::Utf16Range> selection, gui::Window&, gui::App& app)
{
    (void)m_input.update(app, [&](TextInput& input, gui::Context<TextInput>& cx) {
        std::optional<TextRange> bytes;
        if (range)
            bytes = range_from_utf16(input.text.view(), *range);
        input.replace_and_mark(bytes, text, selection, cx);
    });
}

void TextInputImeHandler::select_range(gui::Utf16Range range, gui::Window&, gui::App& app)
{
    (void)m_input.update(app, [&](TextInput& input, gui::Context<TextInput>& cx) {
        input.selected_range = range_from_utf16(input.text.view(), range);
        input.selection_reversed = false;
        input.caret_affinity.reset();
        cx.notify();
    });
}

uint32_t TextInputImeHandler::length16(gui::Window&, gui::App& app)
{
    return m_input.read(app, [](TextInput const& input) { return gui::utf16_length(input.text.view()); }).value_or(0);
}

std::optional<gui::Bounds> TextInputImeHandler::bounds_for_range(
    gui::Utf16Range range, gui::Bounds element_bounds, gui::Window&, gui::App& app)
{
    auto bounds = m_input.read(app, [&](TextInput const& input) -> std::optional<gui::Bounds> {
        // A password's candidate window goes where the system puts it: its place would tell how
        // long the password is.
        if (input.masked)
            return std::nullopt;
        float const left = element_bounds.left() - input.scroll_x;
        if (input.text.empty())
            return gui::Bounds { { left, element_bounds.top() }, { 0, element_bounds.height() } };
        if (!input.layout_is_current())
            return std::nullopt;
        TextRange const bytes = range_from_utf16(input.text.view(), range);
        float const x0 = input.last_layout->x_for_index(bytes.start, false);
        float const x1 = input.last_layout->x_for_index(bytes.end, false);
        return gui::Bounds { { left + std::min(x0, x1), element_bounds.top() },
            { std::max(x0, x1) - std::min(x0, x1), element_bounds.height() } };
    });
    return bounds.value_or(std::nullopt);
}

std::optional<uint32_t> TextInputImeHandler::index_for_point(gui::Point point, gui::Window&, gui::App& app)
{
    auto index = m_input.read(app, [&](TextInput const& input) -> std::optional<uint32_t> {
        if (!input.last_bounds || !input.last_bounds->contains(point) || !input.layout_is_current())
            return std::nullopt;
        float const x = point.x - input.last_bounds->left() + input.scroll_x;
        size_t const offset = floor_char_boundary(input.text.view(), input.last_layout->index_for_x(x).index);
        return gui::utf16_offset_from_utf8(input.text.view(), offset);
    });
    return index.value_or(std::nullopt);
}

} // namespace vumo::ui
