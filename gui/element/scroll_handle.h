#pragma once

// The scroll position of a scrolling box or list, shared between the element that scrolls and
// the view that wants to read or move it. Copies share one state. The offset is zero or negative
// (the content moves up and left); the element clamps it to its limits at each prepaint, where
// a requested scroll to an item also takes effect.

#include "gui/layout/geometry.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace vumo::gui {

class ScrollHandle {
public:
    ScrollHandle()
        : m_state(std::make_shared<State>())
    {
    }

    Point offset() const { return m_state->offset; }
    // Taken as it is; the element clamps it when it is next laid out.
    void set_offset(Point offset) const { m_state->offset = offset; }
    // How far the content can move: the offset stays within [-max_offset, 0].
    Point max_offset() const { return m_state->max_offset; }
    // The box that shows the content, in the window, as of the last prepaint.
    Bounds viewport() const { return m_state->viewport; }

    // Brings the item (a child of a scrolling box, a row of a list) fully into view at the
    // next prepaint, moving as little as needed.
    void scroll_to_item(size_t index) const { m_state->pending_item = index; }

    // The rows a list drew in its last frame: [first, end).
    size_t first_drawn_item() const { return m_state->drawn_begin; }
    size_t end_drawn_item() const { return m_state->drawn_end; }

    friend bool operator==(ScrollHandle const& a, ScrollHandle const& b) { return a.m_state == b.m_state; }

    // For the scrolling elements.
    struct State {
        Point offset;
        Point max_offset;
        Bounds viewport;
        std::optional<size_t> pending_item;
        size_t drawn_begin = 0;
        size_t drawn_end = 0;
    };
    State& state() const { return *m_state; }

private:
    std::shared_ptr<State> m_state;
};

// The offset that shows `item` (in content coordinates, from the top left of the content) inside
// a viewport of size `view`, moving as little as needed from `offset`.
Point reveal(Point offset, Bounds item, Size view);

} // namespace vumo::gui
