#include "app/workspace/tooltips.h"

#include "ui/components/text_tooltip.h"

#include <memory>
#include <optional>
#include <utility>

namespace vumo::app {

gui::Div with_text_tooltip(gui::Div element, SharedString text)
{
    return std::move(element).tooltip(ui::text_tooltip(std::move(text)));
}

gui::Div with_tooltip_below(gui::Div element, SharedString text)
{
    // The element notes where it was laid out last, so that a tooltip built later starts under its
    // latest rectangle.
    auto anchor = std::make_shared<std::optional<gui::Bounds>>();
    return std::move(element)
        .on_layout([anchor](gui::Bounds bounds, gui::Window&, gui::App&) { *anchor = bounds; })
        .tooltip(ui::tooltip_below(std::move(text), anchor));
}

gui::Div with_tooltip_below(gui::Div element, std::string text)
{
    return with_tooltip_below(std::move(element), SharedString(std::move(text)));
}

} // namespace vumo::app
