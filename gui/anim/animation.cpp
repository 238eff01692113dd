#include "gui/anim/animation.h"

#include "gui/window/window.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vumo::gui {
namespace {

struct AnimationState {
    std::optional<Instant> start;
};

} // namespace

float animation_progress(Animation const& animation, Duration elapsed)
{
    if (animation.duration <= Duration::zero())
        return 1;
    elapsed = std::max(elapsed, Duration::zero());
    if (animation.repeat == Repeat::Forever)
        elapsed %= animation.duration;
    double const t = std::chrono::duration<double>(elapsed) / std::chrono::duration<double>(animation.duration);
    return static_cast<float>(std::min(t, 1.0));
}

bool animation_running(Animation const& animation, Duration elapsed)
{
    if (animation.duration <= Duration::zero())
        return false;
    return animation.repeat == Repeat::Forever || elapsed < animation.duration;
}

float animation_delta(Window& window, ElementId const& id, Animation const& animation)
{
    Easing const easing = animation.easing ? animation.easing : linear;
    if (window.reduced_motion())
        return easing(1);
    auto state = window.element_state<AnimationState>(window.child_global_id(id));
    Instant const now = window.app().clock().now();
    if (!state->start)
        state->start = now;
    Duration const elapsed = now - *state->start;
    if (animation_running(animation, elapsed))
        window.request_animation_frame();
    return easing(animation_progress(animation, elapsed));
}

} // namespace vumo::gui
