// A window's drags: the view under the pointer, the drag's end, and files dragged in from other
// programs.

#include "gui/element/element.h"
#include "gui/window/window.h"

#include <algorithm>

namespace vumo::gui {

void Window::start_drag(ActiveDrag drag)
{
    m_drag = std::make_shared<ActiveDrag>(std::move(drag));
    refresh();
}

void Window::cancel_drag()
{
    if (!m_drag)
        return;
    m_drag.reset();
    refresh();
}

bool Window::can_drop_at(Point position) const
{
    if (!m_drag)
        return false;
    std::type_index const type = m_drag->payload.type();
    auto const hits = hit_test(position);
    return std::ranges::any_of(m_rendered.drop_targets, [&](auto const& target) {
        return target.second == type && std::ranges::find(hits, target.first) != hits.end();
    });
}

void Window::paint_drag_view(App& app)
{
    if (!m_drag || !m_drag->view)
        return;
    auto const drag = m_drag;
    size_t const hitboxes = m_next.hitboxes.size();
    size_t const listeners = m_next.mouse_listeners.size();
    size_t const cursors = m_next.cursors.size();
    with_global_id(GlobalElementId::root().child(ElementId("drag-view")), [&] {
        AnyElement view = (*drag->view)(drag->payload, *this, app);
        LayoutId const layout = view.request_layout(*this, app);
        m_layout.compute(layout, AvailableSize { AvailableSpace::max_content(), AvailableSpace::max_content() },
            drag->view_origin(), m_options.scale_factor);
        view.prepaint(*this, app);
        view.paint(*this, app);
    });
    // The view only shows what is dragged: the pointer's hover, presses and drops go to what lies
    // beneath it.
    m_next.hitboxes.resize(hitboxes);
    m_next.mouse_listeners.resize(listeners);
    m_next.cursors.resize(cursors);
}

void Window::follow_drag(MouseEvent const& event)
{
    if (!m_drag)
        return;
    Point position = m_drag->position;
    if (auto const* move = std::get_if<MouseMoveEvent>(&event))
        position = move->position;
    else if (auto const* up = std::get_if<MouseUpEvent>(&event))
        position = up->position;
    if (position == m_drag->position)
        return;
    m_drag->position = position;
    if (m_drag->view)
        refresh();
}

void Window::finish_drag(MouseEvent const& event)
{
    // The drop listeners saw the release with the drag still under way.
    if (std::holds_alternative<MouseUpEvent>(event) || std::holds_alternative<MouseCaptureLostEvent>(event))
        cancel_drag();
}

bool Window::cancel_drag_on_key(KeyDownEvent const& event)
{
    if (!m_drag || event.keystroke.key != "escape" || event.keystroke.mods.any())
        return false;
    cancel_drag();
    return true;
}

bool Window::dispatch_file_drop(FileDropEvent const& event)
{
    // The files run as a drag of their paths, so that elements take them like any payload; the
    // system's pointer stands for the button held down.
    auto const begin = [&] { start_drag(ActiveDrag { ExternalPaths { event.paths }, nullptr, {}, event.position }); };
    switch (event.phase) {
    case FileDropEvent::Phase::Enter:
        begin();
        [[fallthrough]];
    case FileDropEvent::Phase::Move:
        if (!m_drag)
            return false;
        dispatch_mouse(MouseMoveEvent { event.position, event.modifiers, MouseButton::Left });
        return can_drop_at(event.position);
    case FileDropEvent::Phase::Drop: {
        if (!m_drag || !m_drag->payload_as<ExternalPaths>())
            begin();
        bool const taken = can_drop_at(event.position);
        dispatch_mouse(MouseUpEvent { MouseButton::Left, event.position, event.modifiers, 1 });
        return taken;
    }
    case FileDropEvent::Phase::Leave:
        cancel_drag();
        dispatch_mouse(MouseExitedEvent { event.modifiers });
        return false;
    }
    return false;
}

} // namespace vumo::gui
