#include "gui/ime/ime_placement.h"

#include <algorithm>
#include <cmath>

namespace vumo::gui {

namespace {

int32_t device(float logical, float scale) { return static_cast<int32_t>(std::lround(logical * scale)); }

} // namespace

std::optional<ImePlacement> ime_placement(
    std::optional<Bounds> composition_start, std::optional<Bounds> caret, float scale_factor)
{
    if (!composition_start || !caret)
        return std::nullopt;
    ImePlacement placement;
    placement.composition_x = device(composition_start->left(), scale_factor);
    placement.composition_y = device(composition_start->top(), scale_factor);
    int32_t const x0 = device(caret->left(), scale_factor);
    // A caret is an empty range: the excluded area keeps a width of one pixel.
    int32_t const x1 = std::max(x0 + 1, device(caret->right(), scale_factor));
    placement.exclude = { x0, device(caret->top(), scale_factor), x1, device(caret->bottom(), scale_factor) };
    return placement;
}

ImeAnchors ime_anchors(std::optional<Utf16Range> marked, std::optional<Utf16Selection> selected)
{
    uint32_t caret = 0;
    if (selected)
        caret = selected->reversed ? selected->range.start : selected->range.end;
    uint32_t const start = marked ? marked->start : caret;
    return { { start, start }, { caret, caret } };
}

} // namespace vumo::gui
