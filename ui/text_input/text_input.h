#pragma once

// The one single-line text editor of the program: the address bar, the filter box, rename boxes,
// the location palette and every dialog field are TextInput entities owned by some view. It keeps
// the text, the caret and the selection, edits by characters (grapheme clusters) and words, undoes
// edits in groups, uses the clipboard, has an edit menu, and tells its owner Confirm, Cancel and
// Changed (InputEvent). Its keys arrive as the actions of ui/text_input/text_input_actions.h, typed
// text and input-method compositions through its input handler (text_input_ime.h).
//
//     auto field = app.make<ui::TextInput>([](auto&) { return ui::new_text_input("Search"); });
//     auto changed = app.subscribe<ui::InputEvent>(field, [](auto const& f, ui::InputEvent e, App& app) {...});
//     div().child(ui::text_input_field(field, window))
//
// Offsets are byte offsets into the UTF-8 `text` and always lie between whole characters: what
// comes in from outside (the input method, the pointer, the clipboard) is brought to character
// boundaries and made well-formed before it reaches the record. Only the length limit and the
// input-method interface count UTF-16 code units.
//
// The input method reads the field through its handler whenever it needs (composition messages
// and the system's character-position requests), so the field pushes no notices of text or
// selection changes to it.
//
// The record is an entity of the UI thread; each operation runs inside an update of it, asks for a
// redraw when it changes anything and emits its events through the context. The file is split by
// concern: the model in text_input.cpp, the element in text_input_element.cpp, the render in
// text_input_view.cpp, the edit menu in edit_menu.cpp, pointer selection in mouse_selection.cpp,
// the input method in text_input_ime.cpp and accessibility in text_input_a11y.cpp.

#include "gui/app/app.h"
#include "gui/app/subscription.h"
#include "gui/element/element.h"
#include "gui/ime/input_handler.h"
#include "gui/input/focus.h"
#include "gui/layout/geometry.h"
#include "gui/text/text_system.h"
#include "gui/window/mouse_event.h"
#include "platform/shared_string.h"
#include "ui/text_input/edit_menu_labels.h"
#include "ui/text_input/text_boundaries.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::gui {
class Window;
} // namespace vumo::gui

namespace vumo::ui {

struct PopupHandle;

// What the field reports to its owner; the owner reads the value with text_input_value.
enum class InputEvent : uint8_t {
    // Enter, while the edit menu is closed.
    Confirm = 0,
    // Escape, while the edit menu is closed.
    Cancel = 1,
    // After every edit (even one that left the text as it was), every Undo and every update of a
    // composition. The owner's own set_text and reset_text report nothing.
    Changed = 2,
};

// The kind of the last edit, which a following edit of the same kind at the same place joins
// into one undo step.
enum class EditKind : uint8_t {
    Typing = 0,
    Backspace = 1,
    Delete = 2,
};

struct UndoSnapshot {
    SharedString text;
    TextRange selected_range;
};

// At most this many undo steps are kept; the oldest goes first.
inline constexpr size_t g_undo_limit = 100;

// The open edit menu.
struct EditMenuState {
    // The row the keyboard highlights; none when the pointer opened the menu, until Up or Down.
    std::optional<size_t> highlight;
    // The window observers that close the menu when the window moves, resizes or goes inactive.
    std::vector<gui::Subscription> subscriptions;
    // Which opening this is: the popup tells this menu from a later one by it.
    uint64_t number = 0;
    std::optional<gui::WindowId> owner_window;
    std::shared_ptr<PopupHandle> popup;
    bool popup_requested = false;
    // No popup window could be made for this opening; the next opening tries again.
    bool popup_failed = false;
    // The menu's top-left corner, window coordinates.
    gui::Point anchor;
    // The clipboard held text when the menu opened.
    bool can_paste = false;
};

struct TextInput {
    SharedString text;
    // Shown while the text is empty.
    SharedString placeholder;
    TextRange selected_range;
    // The moving end (the head) is `start` when set, else `end`.
    bool selection_reversed = false;
    // The input method's composition in progress.
    std::optional<TextRange> composition_range;
    // The offset of the last pointer placement that fell on a cluster's leading side: in
    // mixed-direction text the caret there is drawn on the side the user clicked. Any keyboard
    // change of the caret or the selection clears it.
    std::optional<size_t> caret_affinity;
    gui::FocusHandle focus_handle;
    bool tab_stop = false;
    // A password: one bullet per character on screen and to accessibility; Copy and Cut refuse;
    // the whole text is one word.
    bool masked = false;
    // The longest the text may grow, in UTF-16 code units.
    std::optional<uint32_t> max_len;
    std::deque<UndoSnapshot> undo_stack;
    std::optional<EditKind> last_edit_kind;
    size_t last_edit_offset = 0;
    std::optional<EditKind> pending_edit_kind;
    std::optional<EditMenuState> edit_menu;
    // What the element painted last, for hit tests and the input method until the next paint.
    std::shared_ptr<gui::ShapedLine const> last_layout;
    std::optional<gui::Bounds> last_bounds;
    float scroll_x = 0;
    // A pointer drag selection is under way.
    bool is_selecting = false;
    // Closes the edit menu when the window turns inactive; made by the first render.
    std::optional<gui::Subscription> render_subscription;

    // ---- The view (text_input_view.cpp)

    gui::AnyElement render(gui::Window& window, gui::Context<TextInput>& cx);

    // ---- Reading

    // The head of the selection: where the caret is when nothing is selected.
    size_t head() const { return selection_reversed ? selected_range.start : selected_range.end; }
    // The shaped line was made from the text as it is now (never for a masked field, whose line
    // holds bullets).
    bool layout_is_current() const;

    // ---- The owner's setters

    // The text with the caret at its end, as one undo step; the same text again only moves the
    // caret to the end.
    void set_text(std::string_view new_text, gui::Context<TextInput>& cx);
    // The text with the caret at its end and nothing to undo.
    void reset_text(std::string_view new_text, gui::Context<TextInput>& cx);

    // ---- Caret and selection

    void move_to(size_t offset, gui::Context<TextInput>& cx);
    void select_to(size_t offset, gui::Context<TextInput>& cx);
    void left(gui::Context<TextInput>& cx);
    void right(gui::Context<TextInput>& cx);
    void select_left(gui::Context<TextInput>& cx);
    void select_right(gui::Context<TextInput>& cx);
    void word_left(gui::Context<TextInput>& cx);
    void word_right(gui::Context<TextInput>& cx);
    void select_word_left(gui::Context<TextInput>& cx);
    void select_word_right(gui::Context<TextInput>& cx);
    void home(gui::Context<TextInput>& cx);
    void end(gui::Context<TextInput>& cx);
    void select_home(gui::Context<TextInput>& cx);
    void select_end(gui::Context<TextInput>& cx);
    void select_all(gui::Context<TextInput>& cx);

    // ---- Edits

    // The one edit primitive: replaces `range` (else the composition, else the selection) with
    // `new_text`, within the length limit, grouping undo steps.
    void replace_text(std::optional<TextRange> range, std::string_view new_text, gui::Context<TextInput>& cx);
    void backspace(gui::Context<TextInput>& cx);
    void delete_forward(gui::Context<TextInput>& cx);
    void delete_word_left(gui::Context<TextInput>& cx);
    void delete_word_right(gui::Context<TextInput>& cx);
    void push_undo_snapshot();
    void undo(gui::Context<TextInput>& cx);
    void cut(gui::Context<TextInput>& cx);
    void copy(gui::Context<TextInput>& cx);
    void paste(gui::Context<TextInput>& cx);
    // Enter and Escape: reported to the owner, or taken by the open edit menu.
    void confirm(gui::Context<TextInput>& cx);
    void cancel(gui::Context<TextInput>& cx);

    // ---- Input-method compositions (text_input_ime.cpp)

    // Replaces `range` (else the composition, else the selection) with text still being composed;
    // `selection`, in UTF-16 units of the new text, places the caret or the clause.
    void replace_and_mark(std::optional<TextRange> range, std::string_view new_text,
        std::optional<gui::Utf16Range> selection, gui::Context<TextInput>& cx);

    // ---- The edit menu (edit_menu.cpp)

    void open_edit_menu(gui::Point anchor, gui::Context<TextInput>& cx);
    void open_menu_at_caret(gui::Context<TextInput>& cx);
    // False while the menu is closed: the key goes on to other handlers.
    bool move_menu_highlight(bool forward, gui::Context<TextInput>& cx);
    void run_menu_row(EditMenuItem item, gui::Context<TextInput>& cx);
    void close_edit_menu(gui::Context<TextInput>& cx);
    bool menu_row_enabled(EditMenuItem item) const;

    // ---- The pointer (mouse_selection.cpp)

    // The byte offset under a point of the window, and whether it fell on a cluster's leading
    // side, by the line painted last.
    gui::TextHit offset_for_point(gui::Point point) const;
    void pointer_down(gui::MouseDownEvent const& event, gui::Context<TextInput>& cx);
    void pointer_drag(gui::Point position, gui::Context<TextInput>& cx);
    // After the view gave the field the focus: a caret at the pointer when nothing is selected,
    // and the edit menu there.
    void pointer_right_down(gui::Point position, gui::Context<TextInput>& cx);

private:
    void set_affinity(gui::TextHit hit);
    void delete_to(size_t target, std::optional<EditKind> kind, gui::Context<TextInput>& cx);
    void replace_whole_text(std::string_view new_text, gui::Context<TextInput>& cx);
};

// A new field with empty text and the given placeholder; the owner may set `masked` or `max_len`
// before it makes the entity.
TextInput new_text_input(std::string placeholder);
// Makes the field a keyboard tab stop (tab index 0).
TextInput text_input_tab_stop(TextInput state);
// The text as the user means it: without the part still being composed.
std::string text_input_value(TextInput const& input);

} // namespace vumo::ui
