// The pointer on a text field: the hit test against the line painted last, a click placing the
// caret, Shift+click extending the selection, double and triple clicks selecting a word and
// everything, a drag extending the selection (also outside the field), and the right button's
// caret placement before the edit menu.

#include "ui/text_input/text_input.h"

#include <utility>

namespace vumo::ui {

gui::TextHit TextInput::offset_for_point(gui::Point point) const
{
    std::string_view const all = text.view();
    if (all.empty() || !last_bounds || !last_layout)
        return {};
    if (point.y < last_bounds->top())
        return {};
    if (point.y > last_bounds->bottom())
        return { all.size(), false };
    gui::TextHit const hit = last_layout->index_for_x(point.x - last_bounds->left() + scroll_x);
    size_t offset = hit.index;
    if (masked)
        offset = offset_of_character(all, hit.index / g_bullet_bytes);
    return { floor_char_boundary(all, offset), hit.trailing };
}

void TextInput::set_affinity(gui::TextHit hit)
{
    if (hit.trailing)
        caret_affinity = hit.index;
    else
        caret_affinity.reset();
}

namespace {

void move_head(TextInput& input, size_t offset)
{
    if (input.selection_reversed)
        input.selected_range.start = offset;
    else
        input.selected_range.end = offset;
    if (input.selected_range.end < input.selected_range.start) {
        std::swap(input.selected_range.start, input.selected_range.end);
        input.selection_reversed = !input.selection_reversed;
    }
}

void place_caret(TextInput& input, size_t offset)
{
    input.selected_range = { offset, offset };
    input.selection_reversed = false;
    input.caret_affinity.reset();
    // A click ends the current undo group, as a caret move by key does.
    input.last_edit_kind.reset();
    input.last_edit_offset = 0;
}

} // namespace

void TextInput::pointer_down(gui::MouseDownEvent const& event, gui::Context<TextInput>& cx)
{
    gui::TextHit const hit = offset_for_point(event.position);
    if (event.click_count < 2 || event.modifiers.shift) {
        is_selecting = true;
        if (event.modifiers.shift) {
            caret_affinity.reset();
            move_head(*this, hit.index);
        } else {
            place_caret(*this, hit.index);
        }
        cx.notify();
        set_affinity(hit);
        return;
    }
    is_selecting = false;
    if (event.click_count == 2 && !masked) {
        selected_range = word_range_at(text.view(), hit.index);
    } else {
        selected_range = { 0, text.size() };
    }
    selection_reversed = false;
    caret_affinity.reset();
    last_edit_kind.reset();
    last_edit_offset = 0;
    cx.notify();
}

void TextInput::pointer_drag(gui::Point position, gui::Context<TextInput>& cx)
{
    if (!is_selecting)
        return;
    gui::TextHit const hit = offset_for_point(position);
    caret_affinity.reset();
    move_head(*this, hit.index);
    cx.notify();
    set_affinity(hit);
}

void TextInput::pointer_right_down(gui::Point position, gui::Context<TextInput>& cx)
{
    is_selecting = false;
    if (selected_range.empty()) {
        gui::TextHit const hit = offset_for_point(position);
        place_caret(*this, hit.index);
        cx.notify();
        set_affinity(hit);
    }
    open_edit_menu(position, cx);
}

} // namespace vumo::ui
