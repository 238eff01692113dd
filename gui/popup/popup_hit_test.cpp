#include "gui/popup/popup_hit_test.h"

#include <algorithm>

namespace vumo::gui {

PopupHit popup_hit_test(PopupHitArea const& area, int32_t x, int32_t y, std::span<ScreenRect const> other_windows)
{
    if (!area.transparent) {
        if (!area.content_region)
            return PopupHit::Client;
        // In 64 bits: a window near the end of the coordinate range must not wrap.
        int64_t const rx = int64_t { x } - area.window.x0;
        int64_t const ry = int64_t { y } - area.window.y0;
        ScreenRect const& r = *area.content_region;
        if (rx >= r.x0 && rx < r.x1 && ry >= r.y0 && ry < r.y1)
            return PopupHit::Client;
    }
    bool const beneath
        = std::ranges::any_of(other_windows, [&](ScreenRect const& other) { return other.contains(x, y); });
    return beneath ? PopupHit::Transparent : PopupHit::Client;
}

} // namespace vumo::gui
