#pragma once

// A draggable resize handle between two areas. The owner sizes and places an element, and the
// splitter turns it into the handle: the resize cursor, a fill while the pointer is over it or
// while it is dragged, and presses, moves and releases turned into the owner's callbacks.
//
//     render_splitter(Splitter("pane-gutter")
//                         .rounded(true)
//                         .dragging(m_gutter_drag)
//                         .on_drag_start(start)
//                         .on_drag(resize)
//                         .on_drag_end(finish),
//         gui::div().w(gui::px(scaled_px(6))).h_full())
//
// The splitter keeps no state: the owner says on every render whether a drag is under way,
// from its on_drag_start until its on_drag_end. While one is, the handle hears the pointer's
// moves and releases anywhere in the window and keeps its cursor wherever the pointer goes.
// A release can reach on_drag_end more than once (over the handle and in the window, and a
// move with the button up before the next render): on_drag_end must do nothing when no drag is
// under way. UI thread only.

#include "gui/element/div.h"
#include "gui/element/element.h"
#include "gui/element/element_id.h"
#include "gui/element/style.h"
#include "gui/forward.h"
#include "gui/window/mouse_event.h"

#include <functional>
#include <memory>

namespace vumo::ui {

using SplitterPressListener = std::move_only_function<void(gui::MouseDownEvent const&, gui::Window&, gui::App&)>;
using SplitterMoveListener = std::move_only_function<void(gui::MouseMoveEvent const&, gui::Window&, gui::App&)>;
// Always called with true: the drag ended.
using SplitterEndListener = std::move_only_function<void(bool, gui::Window&, gui::App&)>;

class Splitter {
public:
    explicit Splitter(gui::ElementId id);

    // A press with the primary button (a single press, or the third, fifth... of a quick run).
    Splitter&& on_drag_start(SplitterPressListener listener);
    // The second press of a double click (and the fourth...).
    Splitter&& on_double_click(SplitterPressListener listener);
    // Every pointer move while the drag runs, anywhere in the window.
    Splitter&& on_drag(SplitterMoveListener listener);
    Splitter&& on_drag_end(SplitterEndListener listener);
    // Left-right resize by default.
    Splitter&& cursor(gui::Cursor cursor);
    // The text colour's faint fill on hover and nothing while dragged, instead of the accent.
    Splitter&& neutral(bool on);
    // Fully rounded ends for the drawn line.
    Splitter&& rounded(bool on);
    Splitter&& dragging(bool on);

private:
    friend gui::AnyElement render_splitter(Splitter splitter, gui::Div element);

    std::shared_ptr<SplitterPressListener> m_on_drag_start;
    std::shared_ptr<SplitterPressListener> m_on_double_click;
    std::shared_ptr<SplitterMoveListener> m_on_drag;
    std::shared_ptr<SplitterEndListener> m_on_drag_end;
    gui::ElementId m_id;
    gui::Cursor m_cursor = gui::Cursor::ResizeLeftRight;
    bool m_neutral = false;
    bool m_rounded = false;
    bool m_dragging = false;
};

// Decorates the owner's element, which keeps its size, place and children.
gui::AnyElement render_splitter(Splitter splitter, gui::Div element);

} // namespace vumo::ui
