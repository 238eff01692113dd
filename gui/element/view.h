#pragma once

// A view entity as a child element: its render(Window&, Context<V>&) runs when the parent lays
// out, so the window records that it read the view, and notifying the view redraws the window.
//
//     div().child(pane)      // pane is an Entity<PaneView>

#include "gui/app/app.h"
#include "gui/element/element.h"
#include "gui/window/window.h"

#include <functional>
#include <utility>

namespace vumo::gui {

class ViewElement final : public Element {
public:
    explicit ViewElement(RootBuilder render)
        : m_render(std::move(render))
    {
    }

    LayoutId request_layout(Window& window, App& app) override
    {
        m_child = m_render(window, app);
        return m_child.request_layout(window, app);
    }
    void prepaint(Bounds, Window& window, App& app) override { m_child.prepaint(window, app); }
    void paint(Bounds, Window& window, App& app) override { m_child.paint(window, app); }

private:
    RootBuilder m_render;
    AnyElement m_child;
};

template<class V>
requires requires(V& v, Window& w, Context<V>& cx) { v.render(w, cx); }
AnyElement into_any_element(Entity<V> const& view) { return AnyElement(ViewElement(view_root(view))); }

} // namespace vumo::gui
