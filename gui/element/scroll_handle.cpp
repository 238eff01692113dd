#include "gui/element/scroll_handle.h"

#include <algorithm>

namespace vumo::gui {
namespace {

float reveal_axis(float offset, float start, float end, float view)
{
    if (start < -offset)
        return -start;
    // Bottom-aligned, unless that hides the item's start: an item taller than the view shows
    // its beginning.
    if (end > -offset + view)
        return -std::min(end - view, start);
    return offset;
}

} // namespace

Point reveal(Point offset, Bounds item, Size view)
{
    return { reveal_axis(offset.x, item.left(), item.right(), view.width),
        reveal_axis(offset.y, item.top(), item.bottom(), view.height) };
}

} // namespace vumo::gui
