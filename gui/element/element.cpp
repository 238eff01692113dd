#include "gui/element/element.h"

#include "gui/window/window.h"

namespace vumo::gui {

LayoutId AnyElement::request_layout(Window& window, App& app)
{
    m_layout = m_element->request_layout(window, app);
    return m_layout;
}

void AnyElement::prepaint(Window& window, App& app)
{
    m_bounds = window.layout_bounds(m_layout);
    m_element->prepaint(m_bounds, window, app);
}

void AnyElement::paint(Window& window, App& app) { m_element->paint(m_bounds, window, app); }

} // namespace vumo::gui
