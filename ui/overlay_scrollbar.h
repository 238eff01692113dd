#pragma once

// The thin scroll bar drawn over a scrolled area in place of a system one. It rests as a faint
// 2-pixel line, widens to 6 pixels and darkens while the pointer is over the area (or while its
// thumb is dragged), can be dragged, and pages the content by one viewport when its lane is
// pressed beside the thumb. When Windows keeps scroll bars visible it stays shown.
//
//     div().relative().size_full()
//         .child(div().id("list").size_full().overflow_y_scroll().track_scroll(m_scroll).children(rows))
//         .child(scroll_bar(m_scroll, m_scrollbar, Axis::Vertical))
//
// The element covers its parent, so the owner places it beside the scrolled container, not
// inside it, and keeps the ScrollbarState for as long as the container lives: the fade and a
// running drag go on from frame to frame. Only presses on the bar's own strip along the edge are
// taken; the rest of the area keeps its clicks. UI thread only, except the global flag.

#include "gui/element/element.h"
#include "gui/element/scroll_handle.h"
#include "gui/exec/clock.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace vumo::ui {

enum class Axis : uint8_t {
    Vertical,
    Horizontal,
};

struct ScrollbarState {
    bool dragging = false;
    // Where the pointer held the thumb, from the thumb's start along the axis.
    float grab = 0;
    // 0 at rest, 1 shown.
    float visibility = 0;
    // The previous paint while a fade runs.
    std::optional<gui::Instant> last_frame;
    // Cleared when the pointer leaves the window, whose last pointer position then stays where
    // the pointer went out: over the area, the bar would stay shown.
    bool pointer_in_window = true;
};

// Windows keeps scroll bars visible (its accessibility setting, and every build before Windows 11):
// the bars never hide. Any thread may read it.
bool always_show_scrollbars();
void set_always_show_scrollbars(bool on);

gui::AnyElement scroll_bar(gui::ScrollHandle const& handle, std::shared_ptr<ScrollbarState> state, Axis axis);

} // namespace vumo::ui
