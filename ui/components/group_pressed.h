#pragma once

// A style for a part of a control while the control's whole box is pressed: the thumb of a
// switch, the box of a check box, the icon of an icon button. The control names itself a hover
// group and tracks its pressed state (it has a pressed style, if only an empty one); the part
// finds it by that name.

#include "gui/element/element.h"
#include "gui/element/interactivity.h"
#include "gui/element/style.h"
#include "gui/window/window.h"
#include "platform/shared_string.h"

#include <utility>

namespace vumo::ui {

template<class E> class GroupPressed final : public gui::Element {
public:
    GroupPressed(E part, SharedString group, gui::StyleRefinement style)
        : m_part(std::move(part))
        , m_group(std::move(group))
        , m_style(std::move(style))
    {
    }

    gui::LayoutId request_layout(gui::Window& window, gui::App& app) override
    {
        auto const group = window.group_element(m_group.view());
        if (group && window.element_state<gui::InteractiveState>(*group)->pressed)
            std::move(m_part).style(m_style);
        return m_part.request_layout(window, app);
    }
    void prepaint(gui::Bounds bounds, gui::Window& window, gui::App& app) override
    {
        m_part.prepaint(bounds, window, app);
    }
    void paint(gui::Bounds bounds, gui::Window& window, gui::App& app) override { m_part.paint(bounds, window, app); }

private:
    E m_part;
    SharedString m_group;
    gui::StyleRefinement m_style;
};

template<class E> gui::AnyElement group_pressed(E part, SharedString group, gui::StyleRefinement style)
{
    return gui::AnyElement(GroupPressed<E>(std::move(part), std::move(group), std::move(style)));
}

} // namespace vumo::ui
