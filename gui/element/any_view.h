#pragma once

// A view of any type, held where an element of one frame cannot be: what a tooltip shows, for
// instance, lives from the frame it appears in until it hides. Each frame it is drawn in, it
// becomes a fresh element that runs the view's render, so the window follows the view's notifies
// as it does for any view in its tree.
//
//     AnyView tip(app.make<TipView>(...));
//     div().child(tip)
//
// Light on purpose: the window holds one, so this header cannot include the window's.

#include "gui/app/entity.h"
#include "gui/element/element.h"
#include "gui/window/root_builder.h"

#include <memory>
#include <utility>

namespace vumo::gui {

template<class V> RootBuilder view_root(Entity<V> view);

class AnyView {
public:
    AnyView() = default;
    template<class V>
    AnyView(Entity<V> view)
        : m_render(share(view_root(std::move(view))))
    {
    }

    explicit operator bool() const { return static_cast<bool>(m_render); }
    // The view as an element of the frame being built.
    AnyElement into_element() const;

private:
    static std::shared_ptr<RootBuilder> share(RootBuilder&& render);

    std::shared_ptr<RootBuilder> m_render;
};

} // namespace vumo::gui
