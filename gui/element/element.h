#pragma once

// Elements: what views build on every frame. An element goes through three phases, each over the
// whole tree before the next:
//
//   request_layout  computes its style and adds its layout node (its children's first);
//   prepaint        knows its bounds: registers hitboxes, runs after-layout callbacks, clamps
//                   scrolling, lays out what it renders lazily (the rows of a list);
//   paint           adds its primitives to the scene and its listeners to the frame.
//
// Element objects live in the window's per-frame arena (arena.h); an AnyElement is a handle to
// one that remembers its layout node and bounds between the phases.

#include "gui/element/arena.h"
#include "gui/forward.h"
#include "gui/layout/geometry.h"
#include "gui/layout/layout_engine.h"
#include "platform/shared_string.h"

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vumo::gui {

class Element {
public:
    virtual ~Element() = default;
    virtual LayoutId request_layout(Window& window, App& app) = 0;
    virtual void prepaint(Bounds bounds, Window& window, App& app) = 0;
    virtual void paint(Bounds bounds, Window& window, App& app) = 0;

protected:
    Element() = default;
    Element(Element const&) = default;
    Element(Element&&) = default;
    Element& operator=(Element const&) = default;
    Element& operator=(Element&&) = default;
};

// Moves an element into the current frame's arena.
template<class E> Element* move_to_arena(E&& element)
{
    ElementArena* arena = ElementArena::current();
    if (!arena)
        panic("an element was built outside a frame");
    return arena->make<std::remove_cvref_t<E>>(std::forward<E>(element));
}

class AnyElement {
public:
    AnyElement() = default;
    template<class E>
    requires std::derived_from<std::remove_cvref_t<E>, Element> &&(!std::is_lvalue_reference_v<E>)AnyElement(
        E&& element)
        : m_element(move_to_arena(std::forward<E>(element)))
    {
    }

    explicit operator bool() const { return m_element != nullptr; }
    Element* get() const { return m_element; }

    LayoutId request_layout(Window& window, App& app);
    // Takes its bounds from the layout, moved by the window's current element offset.
    void prepaint(Window& window, App& app);
    void paint(Window& window, App& app);

    LayoutId layout_id() const { return m_layout; }
    Bounds bounds() const { return m_bounds; }

private:
    Element* m_element = nullptr;
    LayoutId m_layout;
    Bounds m_bounds;
};

// Types that become an element: elements themselves, AnyElement, text, and components with an
// `into_element()` that gives one of those.
AnyElement text_element(SharedString text);

inline AnyElement into_any_element(AnyElement element) { return element; }
template<class E>
requires std::derived_from<std::remove_cvref_t<E>, Element> AnyElement into_any_element(E&& element)
{
    return AnyElement(std::remove_cvref_t<E>(std::forward<E>(element)));
}
inline AnyElement into_any_element(SharedString text) { return text_element(std::move(text)); }
inline AnyElement into_any_element(char const* text) { return text_element(SharedString(text)); }
inline AnyElement into_any_element(std::string_view text) { return text_element(SharedString(text)); }
inline AnyElement into_any_element(std::string const& text) { return text_element(SharedString(text)); }
template<class C>
requires requires(C&& c) { std::forward<C>(c).into_element(); }
AnyElement into_any_element(C&& component) { return into_any_element(std::forward<C>(component).into_element()); }

template<class T>
concept IntoElement = requires(T&& t)
{
    into_any_element(std::forward<T>(t));
};

} // namespace vumo::gui
