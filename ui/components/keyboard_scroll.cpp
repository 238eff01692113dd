#include "ui/components/keyboard_scroll.h"

#include "gui/window/window.h"

#include <algorithm>
#include <optional>

namespace vumo::ui {

namespace {

thread_local bool t_keyboard_move = false;
thread_local std::optional<gui::ScrollHandle> t_area;

} // namespace

void mark_keyboard_focus_move() { t_keyboard_move = true; }

void register_keyboard_scroll_area(gui::ScrollHandle const& area) { t_area = area; }

void clear_keyboard_scroll_area() { t_area.reset(); }

float keep_in_view_offset(
    float area_top, float area_height, float offset, float max_offset, float box_top, float box_height)
{
    float const margin = std::min(std::max((area_height - box_height) / 2, 0.0f), 24.0f);
    float const box_bottom = box_top + box_height;
    float const area_bottom = area_top + area_height;
    float moved = offset;
    if (box_top < area_top + margin)
        moved = offset + (area_top + margin - box_top);
    else if (box_bottom > area_bottom - margin)
        moved = offset - (box_bottom - (area_bottom - margin));
    return std::clamp(moved, -max_offset, 0.0f);
}

void keep_focused_in_view(gui::Bounds box, gui::Window& window)
{
    if (!t_keyboard_move)
        return;
    t_keyboard_move = false;
    if (!t_area)
        return;
    gui::Bounds const area = t_area->viewport();
    gui::Point const offset = t_area->offset();
    float const y = keep_in_view_offset(
        area.origin.y, area.size.height, offset.y, t_area->max_offset().y, box.origin.y, box.size.height);
    if (y == offset.y)
        return;
    t_area->set_offset({ offset.x, y });
    window.refresh();
}

} // namespace vumo::ui
