#include "gui/element/anchored.h"

#include "gui/window/window.h"

#include <vector>

namespace vumo::gui {

Bounds anchor_box(Point position, Corner corner, Size size, std::optional<float> margin, Size viewport)
{
    Point origin = position;
    if (corner == Corner::TopRight || corner == Corner::BottomRight)
        origin.x -= size.width;
    if (corner == Corner::BottomLeft || corner == Corner::BottomRight)
        origin.y -= size.height;
    if (margin) {
        float const m = *margin;
        if (origin.x + size.width > viewport.width - m)
            origin.x = viewport.width - m - size.width;
        if (origin.x < m)
            origin.x = m;
        if (origin.y + size.height > viewport.height - m)
            origin.y = viewport.height - m - size.height;
        if (origin.y < m)
            origin.y = m;
    }
    return { origin, size };
}

LayoutId Anchored::request_layout(Window& window, App& app)
{
    std::vector<LayoutId> children;
    children.reserve(m_children.size());
    for (auto& child : m_children)
        children.push_back(child.request_layout(window, app));
    // The children's box stands apart from the tree: it is laid out in prepaint, once the place
    // of the anchored element is known.
    m_content = window.request_layout(Style {}, children);
    Style own;
    own.position = Position::Absolute;
    return window.request_layout(own, {});
}

void Anchored::prepaint(Bounds bounds, Window& window, App& app)
{
    LayoutEngine& layout = window.layout_engine();
    float const scale = window.scale_factor();
    layout.compute(m_content, { AvailableSpace::max_content(), AvailableSpace::max_content() }, {}, scale);
    Bounds placed = anchor_box(
        m_position.value_or(bounds.origin), m_corner, layout.bounds(m_content).size, m_margin, window.viewport_size());
    placed.origin = { snap_to_device(placed.left(), scale), snap_to_device(placed.top(), scale) };
    // The children's layout starts at the window's origin; the offset moves it to its place.
    window.with_element_offset(placed.origin - window.element_offset(), [&] {
        for (auto& child : m_children)
            child.prepaint(window, app);
    });
}

void Anchored::paint(Bounds, Window& window, App& app)
{
    for (auto& child : m_children)
        child.paint(window, app);
}

} // namespace vumo::gui
