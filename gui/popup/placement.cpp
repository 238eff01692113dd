#include "gui/popup/placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vumo::gui {
namespace {

int64_t const g_min = std::numeric_limits<int32_t>::min();
int64_t const g_max = std::numeric_limits<int32_t>::max();

int32_t saturate(int64_t x) { return static_cast<int32_t>(std::clamp(x, g_min, g_max)); }

int32_t saturate(double x)
{
    if (std::isnan(x))
        return 0;
    return static_cast<int32_t>(std::clamp(x, static_cast<double>(g_min), static_cast<double>(g_max)));
}

// The work area's edges and the content's size in pixels. The arithmetic runs in 64 bits, so that
// sums near the ends of the 32-bit range neither wrap nor overflow; only the result saturates.
struct Fit {
    int64_t left;
    int64_t top;
    int64_t right;
    int64_t bottom;
    int64_t width;
    int64_t height;

    // Within the work area, or against its top-left corner when the content is larger than it.
    int64_t clamp_x(int64_t x) const { return std::max(std::min(x, right - width), left); }
    int64_t clamp_y(int64_t y) const { return std::max(std::min(y, bottom - height), top); }

    // At `start` when the content fits after it; else ending at `end` when it fits before that.
    static int64_t after_or_before(int64_t start, int64_t end, int64_t size, int64_t low, int64_t high)
    {
        if (start + size <= high)
            return start;
        if (end - size >= low)
            return end - size;
        return high - size;
    }
};

PopupPlacement placed_at(Fit const& fit, int64_t x, int64_t y, bool opened_left)
{
    return { { saturate(x), saturate(y), saturate(x + fit.width), saturate(y + fit.height) }, opened_left };
}

PopupPlacement place_at_point(Fit const& fit, PointAnchor const& anchor)
{
    int64_t const x = Fit::after_or_before(anchor.x, anchor.x, fit.width, fit.left, fit.right);
    int64_t const y = Fit::after_or_before(anchor.y, anchor.y, fit.height, fit.top, fit.bottom);
    return placed_at(fit, fit.clamp_x(x), fit.clamp_y(y), false);
}

// A followed rectangle has no fallback to the work area's far edge: content that does not fit
// after the rectangle's top-left corner ends at its bottom-right one, and the clamp does the rest.
PopupPlacement place_by_rect(Fit const& fit, ScreenRect const& follow)
{
    int64_t const x = follow.x0 + fit.width <= fit.right ? int64_t { follow.x0 } : follow.x1 - fit.width;
    int64_t const y = follow.y0 + fit.height <= fit.bottom ? int64_t { follow.y0 } : follow.y1 - fit.height;
    return placed_at(fit, fit.clamp_x(x), fit.clamp_y(y), false);
}

PopupPlacement place_by_rect_anchor(Fit const& fit, RectAnchor const& anchor, float scale)
{
    int64_t const gap = round_to_pixels(double { g_popup_anchor_gap } * scale);
    int64_t const below = anchor.rect.y1 + gap;
    int64_t const above = anchor.rect.y0 - gap - fit.height;
    int64_t y;
    if (below + fit.height <= fit.bottom)
        y = below;
    else if (above >= fit.top)
        y = above;
    else
        y = fit.clamp_y(below);
    int64_t const x = anchor.align_right ? anchor.rect.x1 - fit.width : int64_t { anchor.rect.x0 };
    return placed_at(fit, fit.clamp_x(x), y, false);
}

std::optional<PopupPlacement> place_submenu(Fit const& fit, SubmenuAnchor const& anchor, float scale)
{
    if (!anchor.parent || !anchor.row_y)
        return std::nullopt;
    SubmenuParent const& parent = *anchor.parent;
    int64_t const p0 = parent.placed.x0;
    int64_t const p1 = parent.placed.x1;
    int64_t const overlap = round_to_pixels(double { g_submenu_overlap } * scale);
    int64_t const right = p1 - overlap;
    int64_t const left = p0 - fit.width + overlap;
    bool const fits_right = right + fit.width <= fit.right;
    bool const fits_left = left >= fit.left;

    // A chain of submenus keeps going the way it started, so that it does not zigzag over itself.
    bool go_left;
    if (parent.opened_left ? fits_left : fits_right)
        go_left = parent.opened_left;
    else if (parent.opened_left ? fits_right : fits_left)
        go_left = !parent.opened_left;
    else
        go_left = p0 - fit.left > fit.right - p1;

    int64_t const y = int64_t { parent.window_rect.y0 } + round_to_pixels(double { *anchor.row_y } * parent.scale)
        - round_to_pixels(double { anchor.offset } * scale);
    return placed_at(fit, fit.clamp_x(go_left ? left : right), fit.clamp_y(y), go_left);
}

} // namespace

int32_t round_to_pixels(double x) { return std::isnan(x) ? 0 : saturate(std::round(x)); }

int32_t ceil_to_pixels(double x) { return std::isnan(x) ? 0 : saturate(std::ceil(x)); }

std::optional<PopupPlacement> compute_popup_rect(
    PlacementAnchor const& anchor, MonitorInfo const& monitor, std::optional<ScreenRect> follow, Size size)
{
    float const s = monitor.scale;
    Fit const fit { monitor.work.x0, monitor.work.y0, monitor.work.x1, monitor.work.y1,
        ceil_to_pixels(double { size.width } * s), ceil_to_pixels(double { size.height } * s) };

    if (auto const* point = std::get_if<PointAnchor>(&anchor))
        return follow ? place_by_rect(fit, *follow) : place_at_point(fit, *point);
    if (auto const* rect = std::get_if<RectAnchor>(&anchor))
        return place_by_rect_anchor(fit, *rect, s);
    return place_submenu(fit, std::get<SubmenuAnchor>(anchor), s);
}

bool popup_opens_upward(PlacementAnchor const& anchor, ScreenRect placed)
{
    if (auto const* point = std::get_if<PointAnchor>(&anchor))
        return int64_t { placed.y0 } + placed.y1 < 2 * int64_t { point->y };
    if (auto const* rect = std::get_if<RectAnchor>(&anchor))
        return placed.y1 <= rect->rect.y0;
    return false;
}

ScreenPoint anchor_probe_point(PointAnchor const& anchor) { return { anchor.x, anchor.y }; }

ScreenPoint anchor_probe_point(RectAnchor const& anchor)
{
    ScreenRect const& r = anchor.rect;
    int64_t const x = anchor.align_right ? int64_t { r.x1 } - 1 : int64_t { r.x0 };
    return { saturate(x), saturate((int64_t { r.y0 } + r.y1) / 2) };
}

Edges<int32_t> popup_margins_in_pixels(float scale)
{
    auto px = [&](float margin) { return round_to_pixels(double { margin } * scale); };
    return { .top = px(g_popup_margins.top),
        .right = px(g_popup_margins.right),
        .bottom = px(g_popup_margins.bottom),
        .left = px(g_popup_margins.left) };
}

ScreenRect popup_window_rect(ScreenRect placed, float scale)
{
    auto const m = popup_margins_in_pixels(scale);
    return { saturate(int64_t { placed.x0 } - m.left), saturate(int64_t { placed.y0 } - m.top),
        saturate(int64_t { placed.x1 } + m.right), saturate(int64_t { placed.y1 } + m.bottom) };
}

ScreenRect popup_content_region(ScreenRect placed, ScreenRect window_rect, float scale)
{
    auto const m = popup_margins_in_pixels(scale);
    return { m.left, m.top, saturate(int64_t { placed.x1 } - window_rect.x0),
        saturate(int64_t { placed.y1 } - window_rect.y0) };
}

ScreenRect shift_popup_window(ScreenRect window_rect, std::optional<ScreenRect> old_placed, ScreenRect new_placed)
{
    if (!old_placed)
        return window_rect;
    int64_t const dx = int64_t { new_placed.x0 } - old_placed->x0;
    int64_t const dy = int64_t { new_placed.y0 } - old_placed->y0;
    return { saturate(window_rect.x0 + dx), saturate(window_rect.y0 + dy), saturate(window_rect.x1 + dx),
        saturate(window_rect.y1 + dy) };
}

float popup_content_max_height(MonitorInfo const& monitor)
{
    auto const work_height = static_cast<float>(int64_t { monitor.work.y1 } - monitor.work.y0);
    return work_height / monitor.scale - g_popup_margins.top - g_popup_margins.bottom;
}

Bounds popup_initial_bounds(MonitorInfo const& monitor, Point parent_origin, float parent_scale)
{
    ScreenRect const& work = monitor.work;
    Point const origin { static_cast<float>(work.x0) / parent_scale - parent_origin.x,
        static_cast<float>(work.y0) / parent_scale - parent_origin.y };
    auto const width = static_cast<float>(int64_t { work.x1 } - work.x0) / monitor.scale;
    auto const height = static_cast<float>(int64_t { work.y1 } - work.y0) / monitor.scale;
    return { origin, { std::min(width, g_popup_initial_max_width), height } };
}

std::optional<Point> popup_point_in_parent(
    Point position, float scale, ScreenRect window_rect, Point parent_origin, float parent_scale, Size parent_viewport)
{
    Point const screen { position.x * scale + static_cast<float>(window_rect.x0),
        position.y * scale + static_cast<float>(window_rect.y0) };
    Point const in_parent { screen.x / parent_scale - parent_origin.x, screen.y / parent_scale - parent_origin.y };
    if (Bounds { {}, parent_viewport }.contains(in_parent))
        return in_parent;
    return std::nullopt;
}

} // namespace vumo::gui
