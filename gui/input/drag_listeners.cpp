#include "gui/input/drag_listeners.h"

#include "gui/app/fatal.h"

namespace vumo::gui {
namespace {

// A press on a draggable element that has not yet moved far enough to be a drag.
struct DragPress {
    std::optional<Point> pressed_at;
    Point grab_offset;
};

} // namespace

void DragListeners::paint(Bounds bounds, HitboxId hitbox, std::optional<GlobalElementId> id, Window& window)
{
    if (source) {
        if (!id)
            fatal("an element that can be dragged needs an id");
        if (hitbox) {
            auto press = window.element_state<DragPress>(*id);
            window.on_mouse<MouseDownEvent>(
                [press, hitbox, origin = bounds.origin](MouseDownEvent const& e, DispatchPhase phase, Window& w, App&) {
                    if (phase != DispatchPhase::Bubble || e.button != MouseButton::Left || w.active_drag()
                        || !w.is_hitbox_hovered(hitbox))
                        return;
                    press->pressed_at = e.position;
                    press->grab_offset = e.position - origin;
                });
            // Front to back, so that the innermost draggable element under the press starts the
            // drag and the ones around it, seeing it run, let their presses go. Window-wide: the
            // pointer may have left the element by the time it passes the drag distance.
            window.on_mouse<MouseMoveEvent>(
                [press, src = *source](MouseMoveEvent const& e, DispatchPhase phase, Window& w, App&) {
                    if (phase != DispatchPhase::Bubble || !press->pressed_at)
                        return;
                    if (w.active_drag() || e.pressed != MouseButton::Left) {
                        press->pressed_at.reset();
                        return;
                    }
                    if (!leaves_drag_rectangle(*press->pressed_at, e.position, w.drag_threshold()))
                        return;
                    press->pressed_at.reset();
                    w.start_drag(ActiveDrag { src.payload, src.view, press->grab_offset, e.position });
                });
            auto const release = [press](DispatchPhase phase) {
                if (phase == DispatchPhase::Capture)
                    press->pressed_at.reset();
            };
            window.on_mouse<MouseUpEvent>(
                [release](MouseUpEvent const&, DispatchPhase phase, Window&, App&) { release(phase); });
            window.on_mouse<MouseCaptureLostEvent>(
                [release](MouseCaptureLostEvent const&, DispatchPhase phase, Window&, App&) { release(phase); });
        }
    }

    for (auto& [type, listener] : moves) {
        window.on_mouse<MouseMoveEvent>([type = type, bounds, f = std::move(listener)](
                                            MouseMoveEvent const& e, DispatchPhase phase, Window& w, App& app) mutable {
            // Held, so that a listener may end the drag.
            auto const drag = w.active_drag_handle();
            if (phase == DispatchPhase::Bubble && drag && std::type_index(drag->payload.type()) == type)
                f(drag->payload, e.position, bounds, w, app);
        });
    }

    if (hitbox) {
        for (auto& [type, listener] : drops) {
            window.insert_drop_target(hitbox, type);
            window.on_mouse<MouseUpEvent>([type = type, hitbox, f = std::move(listener)](
                                              MouseUpEvent const&, DispatchPhase phase, Window& w, App& app) mutable {
                auto const drag = w.active_drag_handle();
                if (phase != DispatchPhase::Bubble || !drag || std::type_index(drag->payload.type()) != type
                    || !w.is_hitbox_hovered(hitbox))
                    return;
                // The innermost element that takes the payload takes the drop.
                w.stop_propagation();
                f(drag->payload, w, app);
            });
        }
    }
}

} // namespace vumo::gui
