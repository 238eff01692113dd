#include "ui/components/group_pressed.h"

#include "gui/element/interactivity.h"
#include "gui/window/window.h"

#include <utility>

namespace vumo::ui {

namespace {

class GroupPressed final : public gui::Element {
public:
    GroupPressed(gui::Div part, SharedString group, gui::StyleRefinement style)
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
    gui::Div m_part;
    SharedString m_group;
    gui::StyleRefinement m_style;
};

} // namespace

gui::AnyElement group_pressed(gui::Div part, SharedString group, gui::StyleRefinement style)
{
    return gui::AnyElement(GroupPressed(std::move(part), std::move(group), std::move(style)));
}

} // namespace vumo::ui
