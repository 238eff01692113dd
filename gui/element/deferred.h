#pragma once

// An element laid out where it stands in the tree but drawn after the whole tree, on top of it:
// menus, pop-overs and the scrims under them.
//
//     deferred(anchored().position(p).child(menu)).priority(2)
//
// Deferred elements are prepainted and painted after the tree, lowest priority first, those of
// one priority in the order they stand in the tree; hit testing follows the same order, so a
// deferred element lies above everything drawn before it. One deferred inside another is drawn
// after it. A deferred element escapes the clips of the elements around it; it keeps their
// element ids, text style and opacity, and its keys travel through the elements around it.

#include "gui/element/element.h"

#include <cstddef>
#include <utility>

namespace vumo::gui {

class Deferred final : public Element {
public:
    explicit Deferred(AnyElement child)
        : m_child(child)
    {
    }

    Deferred&& priority(int priority)
    {
        m_priority = priority;
        return std::move(*this);
    }

    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Bounds bounds, Window& window, App& app) override;
    void paint(Bounds bounds, Window& window, App& app) override;

private:
    AnyElement m_child;
    int m_priority = 0;
    size_t m_entry = 0;
};

template<IntoElement E> Deferred deferred(E&& element) { return Deferred(into_any_element(std::forward<E>(element))); }

} // namespace vumo::gui
