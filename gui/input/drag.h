#pragma once

// Dragging within a window, and files dragged onto it from other programs.
//
// An element made draggable with `on_drag(payload, view)` starts a drag once the pointer, with the
// left button held, has moved past the system's drag distance from where it was pressed. While it
// runs, the window draws the drag's view under the pointer, held at the point where the element
// was grabbed, and the elements that listen for drags of that payload's type follow it
// (`on_drag_move<P>`) and take it (`on_drop<P>`). The drag ends when the button is released, the
// mouse is taken away, or Escape is pressed.
//
// Files dragged in from other programs arrive as FileDropEvent input and run as a drag of
// ExternalPaths without a view (the system draws the drag image), so an element takes them with
// `on_drop<ExternalPaths>` like any other payload.

#include "gui/forward.h"
#include "gui/keys/keystroke.h"
#include "gui/layout/geometry.h"

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vumo::gui {

// Builds the view that follows the pointer, each frame while the drag runs, from the payload.
using DragViewBuilder = std::move_only_function<AnyElement(std::any const& payload, Window&, App&)>;

struct ActiveDrag {
    std::any payload;
    // None for drags from other programs.
    std::shared_ptr<DragViewBuilder> view;
    // Where the pointer holds the dragged element, from the element's top left.
    Point grab_offset;
    // The pointer, in the window.
    Point position;

    template<class P> P const* payload_as() const { return std::any_cast<P>(&payload); }
    // Where the view's top left goes.
    Point view_origin() const { return position - grab_offset; }
};

// Paths of files and folders dragged in from another program.
struct ExternalPaths {
    std::vector<std::string> paths;
};

// How far the pointer may move from a press, each way, before the press becomes a drag: the
// system's drag rectangle (4 logical pixels by default on Windows).
inline constexpr Size g_default_drag_threshold { 4, 4 };

// Whether the pointer at `now` has left the drag rectangle around `pressed`.
bool leaves_drag_rectangle(Point pressed, Point now, Size threshold);

// Files dragged over the window by the system's drag and drop.
struct FileDropEvent {
    enum class Phase : uint8_t {
        Enter,
        Move,
        Drop,
        Leave,
    };
    Phase phase = Phase::Enter;
    Point position;
    Modifiers modifiers;
    // On Enter (and on a Drop that came without one).
    std::vector<std::string> paths;
};

// What a drop does with the dragged files, as the system's drag and drop names it.
enum class DropEffect : uint8_t {
    None,
    Copy,
    Move,
    Link,
};

struct DropEffects {
    bool copy = false;
    bool move = false;
    bool link = false;

    bool allows(DropEffect effect) const;
};

// The effect of a drop the source allows `allowed` for, with `modifiers` held: Ctrl copies, Shift
// moves, Ctrl+Shift and Alt link, as everywhere on the system; with no key, or with one whose
// effect the source does not allow, copy, then move, then link, whichever the source allows first.
DropEffect choose_drop_effect(DropEffects allowed, Modifiers modifiers);

} // namespace vumo::gui
