#include "gui/element/div.h"

#include <vector>

namespace vumo::gui {

LayoutId Div::request_layout(Window& window, App& app)
{
    Style const style = m_interactivity.request_layout(window);
    std::vector<LayoutId> children;
    children.reserve(m_children.size());
    m_interactivity.scoped(window, [&] {
        window.with_text_style(style.text, [&] {
            for (auto& child : m_children)
                children.push_back(child.request_layout(window, app));
        });
    });
    m_layout = window.request_layout(style, children);
    return m_layout;
}

void Div::prepaint(Bounds bounds, Window& window, App& app)
{
    // A box that is not displayed has no hitbox, no record and nothing to paint.
    if (m_interactivity.computed_style().display == Display::None)
        return;
    m_interactivity.scoped(window, [&] {
        m_interactivity.prepaint(bounds, window, app);
        if (m_interactivity.scroll_handle()) {
            // Child bounds relative to the content's origin, for a scroll to a child.
            std::vector<Bounds> child_bounds;
            Bounds const own = window.layout_engine().bounds(m_layout);
            Edges<float> const border = m_interactivity.computed_style().border_widths();
            child_bounds.reserve(m_children.size());
            for (auto const& child : m_children)
                child_bounds.push_back(window.layout_engine()
                                           .bounds(child.layout_id())
                                           .offset({ -own.left() - border.left, -own.top() - border.top }));
            m_interactivity.clamp_scroll(bounds, window.layout_engine().content_size(m_layout), child_bounds, window);
        }
        Style const& style = m_interactivity.computed_style();
        window.with_content_mask(m_interactivity.clip(bounds), [&] {
            window.with_element_offset(m_interactivity.scroll_offset(), [&] {
                window.with_text_style(style.text, [&] {
                    for (auto& child : m_children)
                        child.prepaint(window, app);
                });
            });
        });
    });
}

void Div::paint(Bounds bounds, Window& window, App& app)
{
    m_interactivity.paint_with_children(bounds, window, app, m_children);
}

} // namespace vumo::gui
