#pragma once

// What the system is told a point of a window with a custom caption is: the window keeps the
// system's resize frame on its left, right and bottom edges (outside the client area, where the
// system answers for them), while the client area reaches up to the window's top edge. So the
// top resize edge, the caption and its buttons lie inside the client area, and we answer for
// them: the top edge first (a band as thick as the system's frame, not when maximized), then the
// role of the element under the point, if it plays one.

#include "gui/layout/geometry.h"
#include "gui/window/window.h"

#include <cstdint>
#include <optional>

namespace vumo::gui {

enum class FrameHit : uint8_t {
    Client,
    Caption,
    MinimizeButton,
    MaximizeButton,
    CloseButton,
    Top,
    TopLeft,
    TopRight,
};

struct FrameGeometry {
    Size client; // device pixels
    float resize_border = 0; // the system's frame thickness, device pixels
    bool maximized = false;
};

// `point` is in device pixels of the client area; `control` is the role of the topmost element
// there (Window::window_control_at).
FrameHit frame_hit_test(Point point, FrameGeometry const& frame, std::optional<WindowControl> control);

} // namespace vumo::gui
