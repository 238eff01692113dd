#pragma once

// The keyboard side of one window: which handle has the focus, the tab order, and where a key
// goes. A key travels in this order:
//
//   1. the keymap, matched against the key contexts from the focused element out to the root:
//      the winning binding's action is dispatched (capture phase root to focus, then bubble phase
//      focus to root); a key that starts a longer binding waits for the next one;
//   2. when no binding took it (no match, a NoAction winner, or an action nobody handled), the
//      key-down listeners, capture then bubble;
//   3. Enter or Space without modifiers on a focused element with a click listener: the press is
//      remembered and the element is clicked when the key comes up while it still has focus;
//   4. the text the key types goes to the innermost text listener on the focus path, unless an
//      earlier step took the key.
//
// Without live focus (none, or the focused element was not drawn in the last frame) keys travel
// the root's path alone. The window draws a frame into next_frame() and makes it current with
// end_frame(); dispatch always reads the frame on screen.

#include "gui/input/dispatch_tree.h"
#include "gui/input/focus.h"
#include "gui/input/key_events.h"
#include "gui/keys/keymap.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::gui {

class Keyboard {
public:
    // The tree the frame being drawn records into; begin_frame empties it.
    void begin_frame();
    DispatchTree& next_frame() { return m_next; }
    // The drawn frame becomes the one dispatch reads.
    void end_frame();
    DispatchTree const& rendered() const { return m_rendered; }

    void focus(FocusHandle const& handle);
    void blur();
    // The focused handle's id while the handle lives, drawn or not.
    std::optional<FocusId> focused() const;
    // Whether the focus was given to a handle and not taken away since (the handle may be gone).
    bool holds_focus() const { return m_has_focus; }
    bool is_focused(FocusHandle const& handle) const { return focused() == handle.id(); }
    // The focused element in the frame on screen; nothing when the focused handle was not drawn.
    std::optional<DispatchTree::NodeId> focused_node() const;
    // When the focused element is about to go (its handle is gone, or the frame being drawn
    // leaves it out while the frame on screen has it): the focus handles of the elements around
    // it in the frame on screen, innermost first, for whoever takes the focus over. None when the
    // focus stays or was not on a drawn element. Called between drawing a frame and end_frame().
    std::optional<std::vector<WeakFocusHandle>> focus_lost_in_next_frame() const;
    // Focus is on the element tracking `handle` or on an element inside it, in the frame on
    // screen.
    bool contains_focused(FocusHandle const& handle) const;

    // Focus to the next (previous) tab stop of the frame on screen, wrapping at the ends. False
    // when the frame has no stop.
    bool focus_next();
    bool focus_prev();

    // Whether focus should be shown: after keyboard input, not after a press of the pointer.
    bool focus_visible() const { return m_focus_visible; }
    void pointer_pressed() { m_focus_visible = false; }

    // True when the key was taken by a binding, a listener or a keyboard click.
    bool key_down(Keymap const& keymap, KeyDownEvent const& event);
    void key_up(KeyUpEvent const& event);
    // Typed text for the focused element; false when nobody took it. Text that a key taken by
    // a binding or listener types is dropped, as are control characters.
    bool text_input(std::string_view text);
    // The text the last key types is dropped (something before the keyboard took the key).
    void swallow_text() { m_swallow_text = true; }
    // The text of text_input as it would be delivered: none when it is dropped (typed by a key
    // that was taken, or nothing but control characters).
    std::optional<std::string> typed_text(std::string_view text) const;
    // Dispatches an action along the focus path, as a binding would. True when it was handled.
    bool dispatch_action(Action const& action);

    // The keystrokes of a sequence typed so far.
    std::span<Keystroke const> pending() const { return m_pending; }

private:
    std::vector<DispatchTree::NodeId> dispatch_path() const;
    bool step_focus(bool forward);

    DispatchTree m_rendered;
    DispatchTree m_next;
    WeakFocusHandle m_focused;
    bool m_has_focus = false;
    bool m_focus_visible = false;
    std::vector<Keystroke> m_pending;
    // Set by a key-down that was taken, so that the text it types goes nowhere.
    bool m_swallow_text = false;
    struct Press {
        FocusId target;
        std::string key;
    };
    std::optional<Press> m_press;
};

} // namespace vumo::gui
