#pragma once

// An inline text link: accent text, underlined under the pointer, that calls back when clicked.

#include "gui/element/element.h"
#include "gui/element/element_id.h"
#include "gui/element/interactivity.h"
#include "gui/element/style.h"
#include "gui/element/styled.h"
#include "platform/shared_string.h"
#include "ui/icons/icons.h"
#include "ui/theme/theme.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vumo::ui {

// A run of text in the accent colour, underlined under the pointer; a click only calls back.
class Link : public gui::Styled<Link> {
public:
    Link(SharedString id, std::string label);

    Link&& on_click(gui::ClickListener listener);
    Link&& focusable(bool on);

    gui::StyleRefinement& style_refinement() { return m_style; }
    gui::AnyElement into_element() &&;

private:
    friend gui::AnyElement render_link(Link link);

    gui::StyleRefinement m_style;
    SharedString m_id;
    SharedString m_label;
    std::optional<gui::ClickListener> m_on_click;
    bool m_focusable = false;
};

gui::AnyElement render_link(Link link);

} // namespace vumo::ui
