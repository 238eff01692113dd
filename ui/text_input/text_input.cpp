// The field's model: the owner's setters, caret and selection moves, the edit primitive with its
// length limit and undo grouping, the deletes, undo, the clipboard, Enter and Escape.

#include "ui/text_input/text_input.h"

#include "gui/ime/utf16_offsets.h"
#include "gui/platform/clipboard.h"
#include "platform/log.h"
#include "platform/utf.h"
#include "ui/popup.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace vumo::ui {

namespace {

constexpr std::string_view g_log_target = "vumo_ui::text_input";

// The longest prefix of `text` whose UTF-16 length stays within `room`.
std::string_view fit_utf16(std::string_view text, uint32_t room)
{
    size_t bytes = 0;
    uint32_t units = 0;
    while (bytes < text.size()) {
        size_t next = bytes;
        auto const code_point = decode_utf8(text, next, Surrogates::Allow);
        uint32_t const width = code_point && *code_point > 0xFFFF ? 2 : 1;
        if (units + width > room)
            break;
        units += width;
        bytes = next;
    }
    return text.substr(0, bytes);
}

// A range brought inside the text and onto character boundaries, start first.
TextRange clamp_range(std::string_view text, TextRange range)
{
    size_t const a = floor_char_boundary(text, range.start);
    size_t const b = floor_char_boundary(text, range.end);
    return { std::min(a, b), std::max(a, b) };
}

} // namespace

TextInput new_text_input(std::string placeholder)
{
    TextInput input;
    input.placeholder = SharedString(well_formed(placeholder));
    return input;
}

TextInput text_input_tab_stop(TextInput state)
{
    state.focus_handle.tab_stop(true).tab_index(0);
    state.tab_stop = true;
    return state;
}

std::string text_input_value(TextInput const& input)
{
    std::string_view const text = input.text.view();
    if (!input.composition_range)
        return std::string(text);
    TextRange const c = clamp_range(text, *input.composition_range);
    std::string value(text.substr(0, c.start));
    value += text.substr(c.end);
    return value;
}

bool TextInput::layout_is_current() const { return last_layout && !masked && last_layout->text == text; }

// ---- The owner's setters

void TextInput::replace_whole_text(std::string_view new_text, gui::Context<TextInput>& cx)
{
    text = SharedString(well_formed(new_text));
    selected_range = { text.size(), text.size() };
    selection_reversed = false;
    caret_affinity.reset();
    composition_range.reset();
    last_edit_kind.reset();
    last_edit_offset = 0;
    close_edit_menu(cx);
    cx.notify();
}

void TextInput::set_text(std::string_view new_text, gui::Context<TextInput>& cx)
{
    if (new_text == text.view() && !composition_range) {
        selected_range = { text.size(), text.size() };
        selection_reversed = false;
        cx.notify();
        return;
    }
    push_undo_snapshot();
    replace_whole_text(new_text, cx);
}

void TextInput::reset_text(std::string_view new_text, gui::Context<TextInput>& cx)
{
    undo_stack.clear();
    replace_whole_text(new_text, cx);
}

// ---- Caret and selection

void TextInput::move_to(size_t offset, gui::Context<TextInput>& cx)
{
    offset = floor_char_boundary(text.view(), offset);
    selected_range = { offset, offset };
    selection_reversed = false;
    caret_affinity.reset();
    // A caret move ends the current undo group.
    last_edit_kind.reset();
    last_edit_offset = 0;
    cx.notify();
}

void TextInput::select_to(size_t offset, gui::Context<TextInput>& cx)
{
    offset = floor_char_boundary(text.view(), offset);
    caret_affinity.reset();
    if (selection_reversed)
        selected_range.start = offset;
    else
        selected_range.end = offset;
    if (selected_range.end < selected_range.start) {
        std::swap(selected_range.start, selected_range.end);
        selection_reversed = !selection_reversed;
    }
    cx.notify();
}

void TextInput::left(gui::Context<TextInput>& cx)
{
    if (!selected_range.empty())
        move_to(selected_range.start, cx);
    else
        move_to(previous_boundary(text.view(), head()), cx);
}

void TextInput::right(gui::Context<TextInput>& cx)
{
    if (!selected_range.empty())
        move_to(selected_range.end, cx);
    else
        move_to(next_boundary(text.view(), selected_range.end), cx);
}

void TextInput::select_left(gui::Context<TextInput>& cx) { select_to(previous_boundary(text.view(), head()), cx); }
void TextInput::select_right(gui::Context<TextInput>& cx) { select_to(next_boundary(text.view(), head()), cx); }

namespace {

size_t word_left_of(TextInput const& input, size_t offset)
{
    return input.masked ? 0 : previous_word_start(input.text.view(), offset);
}

size_t word_right_of(TextInput const& input, size_t offset)
{
    return input.masked ? input.text.size() : next_word_start(input.text.view(), offset);
}

} // namespace

void TextInput::word_left(gui::Context<TextInput>& cx) { move_to(word_left_of(*this, head()), cx); }
void TextInput::word_right(gui::Context<TextInput>& cx) { move_to(word_right_of(*this, head()), cx); }
void TextInput::select_word_left(gui::Context<TextInput>& cx) { select_to(word_left_of(*this, head()), cx); }
void TextInput::select_word_right(gui::Context<TextInput>& cx) { select_to(word_right_of(*this, head()), cx); }
void TextInput::home(gui::Context<TextInput>& cx) { move_to(0, cx); }
void TextInput::end(gui::Context<TextInput>& cx) { move_to(text.size(), cx); }
void TextInput::select_home(gui::Context<TextInput>& cx) { select_to(0, cx); }
void TextInput::select_end(gui::Context<TextInput>& cx) { select_to(text.size(), cx); }

void TextInput::select_all(gui::Context<TextInput>& cx)
{
    move_to(0, cx);
    select_to(text.size(), cx);
}

// ---- Edits

void TextInput::push_undo_snapshot()
{
    if (undo_stack.size() >= g_undo_limit)
        undo_stack.pop_front();
    undo_stack.push_back({ text, selected_range });
}

void TextInput::replace_text(std::optional<TextRange> range, std::string_view new_text, gui::Context<TextInput>& cx)
{
    std::string_view const current = text.view();
    TextRange const span = clamp_range(current, range ? *range : composition_range.value_or(selected_range));
    std::string inserted = well_formed(new_text);

    if (max_len && !inserted.empty()) {
        uint32_t const kept
            = gui::utf16_length(current.substr(0, span.start)) + gui::utf16_length(current.substr(span.end));
        uint32_t const room = kept >= *max_len ? 0 : *max_len - kept;
        inserted.resize(fit_utf16(inserted, room).size());
    }
    bool const composing = composition_range.has_value();
    if (inserted.empty() && !composing && span.empty())
        return;

    std::optional<EditKind> const kind = std::exchange(pending_edit_kind, std::nullopt);
    if (!composing) {
        bool joins = false;
        if (!kind)
            joins = last_edit_kind == EditKind::Typing && span.empty() && !inserted.empty()
                && last_edit_offset == span.start;
        else if (*kind == EditKind::Backspace)
            joins = last_edit_kind == EditKind::Backspace && last_edit_offset == span.end;
        else if (*kind == EditKind::Delete)
            joins = last_edit_kind == EditKind::Delete && last_edit_offset == span.start;
        if (!joins)
            push_undo_snapshot();
    }

    std::string next;
    next.reserve(current.size() - span.length() + inserted.size());
    next.append(current.substr(0, span.start)).append(inserted).append(current.substr(span.end));
    text = SharedString(next);
    size_t const caret = span.start + inserted.size();
    selected_range = { caret, caret };
    selection_reversed = false;
    caret_affinity.reset();

    if (!inserted.empty()) {
        last_edit_kind = EditKind::Typing;
        last_edit_offset = caret;
    } else {
        last_edit_kind = kind;
        last_edit_offset = kind ? span.start : 0;
    }
    close_edit_menu(cx);
    composition_range.reset();
    // An edit that left the text as it was leaves nothing to undo.
    if (!undo_stack.empty() && undo_stack.back().text == text)
        undo_stack.pop_back();
    cx.emit(InputEvent::Changed);
    cx.notify();
}

void TextInput::delete_to(size_t target, std::optional<EditKind> kind, gui::Context<TextInput>& cx)
{
    if (!selected_range.empty()) {
        pending_edit_kind.reset();
        replace_text(std::nullopt, {}, cx);
        return;
    }
    if (target == head())
        return;
    select_to(target, cx);
    pending_edit_kind = kind;
    replace_text(std::nullopt, {}, cx);
}

void TextInput::backspace(gui::Context<TextInput>& cx)
{
    delete_to(previous_boundary(text.view(), head()), EditKind::Backspace, cx);
}

void TextInput::delete_forward(gui::Context<TextInput>& cx)
{
    delete_to(next_boundary(text.view(), head()), EditKind::Delete, cx);
}

void TextInput::delete_word_left(gui::Context<TextInput>& cx) { delete_to(word_left_of(*this, head()), {}, cx); }
void TextInput::delete_word_right(gui::Context<TextInput>& cx) { delete_to(word_right_of(*this, head()), {}, cx); }

void TextInput::undo(gui::Context<TextInput>& cx)
{
    if (composition_range || undo_stack.empty())
        return;
    UndoSnapshot snapshot = std::move(undo_stack.back());
    undo_stack.pop_back();
    text = std::move(snapshot.text);
    selected_range = clamp_range(text.view(), snapshot.selected_range);
    selection_reversed = false;
    caret_affinity.reset();
    last_edit_kind.reset();
    last_edit_offset = 0;
    close_edit_menu(cx);
    cx.emit(InputEvent::Changed);
    cx.notify();
}

// ---- The clipboard

void TextInput::copy(gui::Context<TextInput>& cx)
{
    if (selected_range.empty() || masked)
        return;
    std::string_view const selected = text.view().substr(selected_range.start, selected_range.length());
    if (auto written = gui::write_clipboard_text(cx, selected); !written)
        VUMO_LOG_WARN(g_log_target, "text input: copy failed: {}", written.error());
}

void TextInput::cut(gui::Context<TextInput>& cx)
{
    if (selected_range.empty() || masked)
        return;
    std::string_view const selected = text.view().substr(selected_range.start, selected_range.length());
    if (auto written = gui::write_clipboard_text(cx, selected); !written) {
        // The text stays where it is rather than vanish with nowhere to go.
        VUMO_LOG_WARN(g_log_target, "text input: cut failed: {}", written.error());
        return;
    }
    replace_text(std::nullopt, {}, cx);
}

void TextInput::paste(gui::Context<TextInput>& cx)
{
    auto read = gui::read_clipboard_text(cx);
    if (!read) {
        VUMO_LOG_WARN(g_log_target, "text input: paste failed: {}", read.error());
        return;
    }
    if (!*read)
        return;
    std::string line = std::move(**read);
    // Clipboard text ends at its terminator, as the system's own readers take it.
    if (auto const nul = line.find('\0'); nul != std::string::npos)
        line.resize(nul);
    if (line.empty())
        return;
    // One line: each line break character becomes a space, so CR LF becomes two.
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    last_edit_kind.reset();
    last_edit_offset = 0;
    replace_text(std::nullopt, line, cx);
    last_edit_kind.reset();
    last_edit_offset = 0;
}

// ---- Enter and Escape

void TextInput::confirm(gui::Context<TextInput>& cx)
{
    if (!edit_menu) {
        cx.emit(InputEvent::Confirm);
        return;
    }
    auto const highlighted = edit_menu->highlight ? edit_menu_item_at(*edit_menu->highlight) : std::nullopt;
    if (highlighted && menu_row_enabled(*highlighted))
        run_menu_row(*highlighted, cx);
    else
        close_edit_menu(cx);
}

void TextInput::cancel(gui::Context<TextInput>& cx)
{
    if (edit_menu) {
        close_edit_menu(cx);
        return;
    }
    cx.emit(InputEvent::Cancel);
}

} // namespace vumo::ui
