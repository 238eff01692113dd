#pragma once

// Animations keyed by id. An element wrapped by with_animation is rebuilt on every frame from
// the eased progress of its animation:
//
//     with_animation(div().id("menu"), { "menu-appear", generation }, Animation { 80ms, ease_out_quint },
//         [](Div d, float t) { return std::move(d).opacity(t); })
//
// The instant an animation started is kept under the global id of (the enclosing element, the
// animation id) for as long as the animation is drawn in every frame; drawing it under a new id
// starts it again from 0. While an animation runs it asks its window for the next frame; when
// the window's reduced-motion flag is set every animation is at its end (progress 1) at once and
// asks for nothing.
//
// UI thread only.

#include "gui/anim/easing.h"
#include "gui/element/element.h"
#include "gui/element/element_id.h"
#include "gui/exec/clock.h"

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

namespace vumo::gui {

enum class Repeat : uint8_t {
    Once,
    // From 0 again each time the duration has passed, for as long as it is drawn.
    Forever,
};

struct Animation {
    Duration duration {};
    Easing easing = linear;
    Repeat repeat = Repeat::Once;
};

// Linear progress in [0, 1] after `elapsed`; an animation of no duration is at its end at once.
float animation_progress(Animation const& animation, Duration elapsed);
// Whether an animation needs frames after `elapsed`: a repeating one always does.
bool animation_running(Animation const& animation, Duration elapsed);

// The eased progress of the animation `id` inside the element being built, starting it the
// first time it is asked for; asks the window for another frame while the animation runs.
float animation_delta(Window& window, ElementId const& id, Animation const& animation);

// Builds `animator(element, eased progress)` into the tree in place of the element, each frame
// anew.
template<class E, class F> class AnimationElement final : public Element {
public:
    AnimationElement(E element, ElementId id, Animation animation, F animator)
        : m_element(std::move(element))
        , m_id(std::move(id))
        , m_animation(animation)
        , m_animator(std::move(animator))
    {
    }

    LayoutId request_layout(Window& window, App& app) override
    {
        float const delta = animation_delta(window, m_id, m_animation);
        m_child = into_any_element(m_animator(std::move(*m_element), delta));
        m_element.reset();
        return m_child.request_layout(window, app);
    }
    void prepaint(Bounds, Window& window, App& app) override { m_child.prepaint(window, app); }
    void paint(Bounds, Window& window, App& app) override { m_child.paint(window, app); }

private:
    std::optional<E> m_element;
    ElementId m_id;
    Animation m_animation;
    F m_animator;
    AnyElement m_child;
};

template<class E, class F>
requires IntoElement<std::invoke_result_t<F&, E, float>> AnimationElement<E, F> with_animation(
    E element, ElementId id, Animation animation, F animator)
{
    return AnimationElement<E, F>(std::move(element), std::move(id), animation, std::move(animator));
}

} // namespace vumo::gui
