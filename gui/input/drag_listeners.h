#pragma once

// An element's part in drags: what it offers to be dragged, and the drags it follows and takes.
// Interactive elements keep one of these and register it each frame while they paint.

#include "gui/element/element.h"
#include "gui/element/element_id.h"
#include "gui/input/drag.h"
#include "gui/window/window.h"

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <utility>
#include <vector>

namespace vumo::gui {

// A drag under way over an element that follows drags of payload type P.
template<class P> struct DragMoveEvent {
    Point position;
    // The bounds of the element that listens.
    Bounds bounds;
    P const* payload;
};

class DragListeners {
public:
    using MoveListener = std::move_only_function<void(std::any const& payload, Point, Bounds, Window&, App&)>;
    using DropListener = std::move_only_function<void(std::any const& payload, Window&, App&)>;

    struct Source {
        std::any payload;
        std::shared_ptr<DragViewBuilder> view;
    };

    std::optional<Source> source;
    std::vector<std::pair<std::type_index, MoveListener>> moves;
    std::vector<std::pair<std::type_index, DropListener>> drops;

    bool needs_hitbox() const { return source || !drops.empty(); }
    // Registers the listeners of this frame. An element that can be dragged needs an id, to keep
    // its press across frames.
    void paint(Bounds bounds, HitboxId hitbox, std::optional<GlobalElementId> id, Window& window);
};

// ---- Typed wrappers for the builder methods

template<class P, class F> std::shared_ptr<DragViewBuilder> typed_drag_view(F&& view)
{
    return std::make_shared<DragViewBuilder>(
        [view = std::forward<F>(view)](std::any const& payload, Window& window, App& app) mutable -> AnyElement {
            return into_any_element(view(*std::any_cast<P>(&payload), window, app));
        });
}

template<class P, class F> DragListeners::MoveListener typed_drag_move(F&& f)
{
    return [f = std::forward<F>(f)](
               std::any const& payload, Point position, Bounds bounds, Window& window, App& app) mutable {
        f(DragMoveEvent<P> { position, bounds, std::any_cast<P>(&payload) }, window, app);
    };
}

template<class P, class F> DragListeners::DropListener typed_drop(F&& f)
{
    return [f = std::forward<F>(f)](std::any const& payload, Window& window, App& app) mutable {
        f(*std::any_cast<P>(&payload), window, app);
    };
}

} // namespace vumo::gui
