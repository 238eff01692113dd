#include "gui/platform/win32/frame_hit_test.h"

namespace vumo::gui {

FrameHit frame_hit_test(Point point, FrameGeometry const& frame, std::optional<WindowControl> control)
{
    // A maximized window has no edges to drag; its top row belongs to the caption buttons, so
    // that a flick of the pointer to the screen's top corner still reaches the close button.
    if (!frame.maximized && point.y >= 0 && point.y < frame.resize_border) {
        // The corners are as wide as the side frames (which are as thick as the top one).
        if (point.x < frame.resize_border * 2)
            return FrameHit::TopLeft;
        if (point.x >= frame.client.width - frame.resize_border * 2)
            return FrameHit::TopRight;
        // A caption button reaching the top edge keeps its presses there: resizing would steal
        // the close button's upper pixels, which users aim at in the window's corner.
        if (!control || *control == WindowControl::Drag)
            return FrameHit::Top;
    }
    if (!control)
        return FrameHit::Client;
    switch (*control) {
    case WindowControl::Drag:
        return FrameHit::Caption;
    case WindowControl::Minimize:
        return FrameHit::MinimizeButton;
    case WindowControl::Maximize:
        return FrameHit::MaximizeButton;
    case WindowControl::Close:
        return FrameHit::CloseButton;
    }
    return FrameHit::Client;
}

} // namespace vumo::gui
