#pragma once

// The box element: styled, interactive, with children.
//
//     div().id({"tab-slot", i}).flex().items_center().gap(px(4)).h(px(32))
//         .hover([](StyleBuilder& s) { s.bg(hover); })
//         .on_click([](ClickEvent const&, Window&, App&) { ... })
//         .child(text("Documents"))

#include "gui/element/element.h"
#include "gui/element/interactivity.h"
#include "gui/element/styled.h"

#include <type_traits>
#include <utility>
#include <vector>

namespace vumo::gui {

class Div final
    : public Element
    , public Styled<Div>
    , public Interactive<Div> {
public:
    Div() = default;

    template<IntoElement C> Div&& child(C&& c)
    {
        m_children.push_back(into_any_element(std::forward<C>(c)));
        return std::move(*this);
    }
    // Every element of a range; a range given as a temporary (a vector of rows built for this
    // frame) gives up its elements instead of copying them.
    template<class R> Div&& children(R&& range)
    {
        for (auto&& c : range) {
            if constexpr (std::is_lvalue_reference_v<R>)
                m_children.push_back(into_any_element(std::forward<decltype(c)>(c)));
            else
                m_children.push_back(into_any_element(std::move(c)));
        }
        return std::move(*this);
    }

    StyleRefinement& style_refinement() { return m_interactivity.base_style; }
    Interactivity& interactivity() { return m_interactivity; }

    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Bounds bounds, Window& window, App& app) override;
    void paint(Bounds bounds, Window& window, App& app) override;

private:
    Interactivity m_interactivity;
    std::vector<AnyElement> m_children;
    LayoutId m_layout;
};

inline Div div() { return Div(); }

} // namespace vumo::gui
