#include "ui/reorder.h"

namespace vumo::ui {

std::optional<size_t> reorder_target(size_t index, size_t count, ReorderStep step, size_t columns)
{
    if (index >= count)
        return std::nullopt;
    columns = std::max<size_t>(columns, 1);
    size_t const last = count - 1;
    switch (step) {
    case ReorderStep::Earlier:
        return index > 0 ? std::optional(index - 1) : std::nullopt;
    case ReorderStep::Later:
        return index < last ? std::optional(index + 1) : std::nullopt;
    case ReorderStep::First:
        return index > 0 ? std::optional<size_t>(0) : std::nullopt;
    case ReorderStep::Last:
        return index < last ? std::optional(last) : std::nullopt;
    case ReorderStep::Above:
        return index >= columns ? std::optional(index - columns) : std::nullopt;
    case ReorderStep::Below:
        // Down from above a short last row goes to the last item, as the arrow key does.
        if (index / columns == last / columns)
            return std::nullopt;
        return std::min(index + columns, last);
    }
    return std::nullopt;
}

} // namespace vumo::ui
