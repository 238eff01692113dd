#include "gui/platform/win32/wheel.h"

namespace vumo::gui {

ScrollDelta wheel_scroll(WheelAxis axis, int32_t delta, WheelSettings const& settings, float page_extent)
{
    float const notches = static_cast<float>(delta) / wheel_delta;
    if (axis == WheelAxis::Vertical) {
        // Turning the wheel away from the user shows what lies above: positive y in both.
        if (settings.page_scroll)
            return ScrollDelta::pixels(0, notches * page_extent);
        return ScrollDelta::lines(0, notches * static_cast<float>(settings.lines_per_notch));
    }
    // Tilting right shows what lies to the right: the content moves left, a negative x. Pages are
    // a setting of the vertical wheel only.
    return ScrollDelta::lines(-notches * static_cast<float>(settings.chars_per_notch), 0);
}

} // namespace vumo::gui
