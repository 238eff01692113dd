// Dispatching input to the frame on screen: hit testing, hover, mouse listeners, keys.

#include "gui/keys/app_keymap.h"
#include "gui/keys/keystroke_interceptor.h"
#include "gui/window/window.h"

#include <algorithm>

namespace vumo::gui {

std::vector<HitboxId> Window::hit_test_frame(Frame const& frame, Point position) const
{
    std::vector<HitboxId> hits;
    for (auto it = frame.hitboxes.rbegin(); it != frame.hitboxes.rend(); ++it) {
        if (!it->bounds.contains(position))
            continue;
        hits.push_back(it->id);
        if (it->behavior == HitboxBehavior::Occlude)
            break;
    }
    return hits;
}

std::vector<HitboxId> Window::hit_test(Point position) const { return hit_test_frame(m_rendered, position); }

bool Window::is_hitbox_hovered(HitboxId id) const
{
    return std::find(m_mouse_hits.begin(), m_mouse_hits.end(), id) != m_mouse_hits.end();
}

void Window::update_hover()
{
    m_mouse_hits.clear();
    if (m_mouse_inside)
        m_mouse_hits = hit_test_frame(m_rendered, m_mouse_position);
    std::unordered_set<GlobalElementId> hovered;
    for (auto const& hitbox : m_rendered.hitboxes) {
        if (!hitbox.element || !m_rendered.hover_watch.contains(*hitbox.element))
            continue;
        if (is_hitbox_hovered(hitbox.id))
            hovered.insert(*hitbox.element);
    }
    if (hovered != m_hovered_elements) {
        m_hovered_elements = std::move(hovered);
        refresh();
    }
}

void Window::dispatch_mouse(MouseEvent const& event)
{
    std::visit(
        [&](auto const& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, MouseExitedEvent>) {
                m_mouse_inside = false;
            } else if constexpr (std::is_same_v<E, MouseCaptureLostEvent>) {
                // The pointer is where it was: only the presses end.
            } else {
                m_mouse_position = e.position;
                m_mouse_inside = true;
            }
            if constexpr (std::is_same_v<E, MouseDownEvent>)
                m_keyboard.pointer_pressed();
        },
        event);
    follow_drag(event);
    update_hover();
    update_tooltip(event);

    m_app.update([&](App& app) {
        m_propagate = true;
        m_default_prevented = false;
        auto& listeners = m_rendered.mouse_listeners;
        // A listener may not add listeners to the frame on screen, so indices stay valid.
        size_t const count = listeners.size();
        for (size_t i = 0; i < count && m_propagate; ++i)
            listeners[i](event, DispatchPhase::Capture, *this, app);
        for (size_t i = count; i-- > 0 && m_propagate;)
            listeners[i](event, DispatchPhase::Bubble, *this, app);
        m_last_mouse_taken = !m_propagate || m_default_prevented;
        m_propagate = true;
    });
    finish_drag(event);
}

bool Window::dispatch_input(PlatformInput const& input)
{
    return std::visit(
        [&](auto const& e) -> bool {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, KeyDownEvent>) {
                return dispatch_key_down(e);
            } else if constexpr (std::is_same_v<E, KeyUpEvent>) {
                dispatch_key_up(e);
                return false;
            } else if constexpr (std::is_same_v<E, TextInputEvent>) {
                return dispatch_text(e.text);
            } else if constexpr (std::is_same_v<E, FileDropEvent>) {
                return dispatch_file_drop(e);
            } else if constexpr (std::is_same_v<E, ImeEvent>) {
                return dispatch_ime(e);
            } else {
                dispatch_mouse(e);
                return m_last_mouse_taken;
            }
        },
        input);
}

Cursor Window::cursor() const
{
    if (m_rendered.window_cursor)
        return *m_rendered.window_cursor;
    // Cursors were set in paint order; the last one over the pointer lies on top.
    for (auto it = m_rendered.cursors.rbegin(); it != m_rendered.cursors.rend(); ++it)
        if (is_hitbox_hovered(it->first))
            return it->second;
    return Cursor::Arrow;
}

std::optional<WindowControl> Window::window_control_at(Point position) const
{
    // Only the topmost element counts: a button lying on a drag area takes its own presses,
    // which the system would take away from it as a caption.
    auto const hits = hit_test(position);
    if (hits.empty())
        return std::nullopt;
    for (auto const& [hitbox, control] : m_rendered.window_controls)
        if (hitbox == hits.front())
            return control;
    return std::nullopt;
}

Keymap const& Window::keymap() const { return gui::keymap(m_app); }

// Focus changes show on screen (focus rings, focused styles): each of these redraws.

void Window::focus(FocusHandle const& handle)
{
    if (m_keyboard.focused() != handle.id())
        commit_composition();
    m_keyboard.focus(handle);
    refresh();
}

void Window::blur()
{
    commit_composition();
    m_keyboard.blur();
    refresh();
}

bool Window::focus_next()
{
    commit_composition();
    bool const moved = m_keyboard.focus_next();
    refresh();
    return moved;
}

bool Window::focus_prev()
{
    commit_composition();
    bool const moved = m_keyboard.focus_prev();
    refresh();
    return moved;
}

bool Window::dispatch_key_down(KeyDownEvent const& event)
{
    if (m_app.update([&](App& app) { return run_keystroke_interceptors(app, event, *this); })) {
        // Consumed whole: what the key would type is not typed either.
        m_keyboard.swallow_text();
        return true;
    }
    if (cancel_drag_on_key(event))
        return true;
    auto const focused = m_keyboard.focused();
    bool const visible = m_keyboard.focus_visible();
    bool const taken = m_app.update([&](App&) { return m_keyboard.key_down(keymap(), event); });
    if (m_keyboard.focused() != focused || m_keyboard.focus_visible() != visible)
        refresh();
    return taken;
}

void Window::dispatch_key_up(KeyUpEvent const& event)
{
    m_app.update([&](App&) { m_keyboard.key_up(event); });
}

bool Window::dispatch_text(std::string_view text)
{
    return m_app.update([&](App& app) {
        if (auto const* target = focused_input()) {
            auto const typed = m_keyboard.typed_text(text);
            if (!typed)
                return false;
            // Held: the handler may draw a frame, which replaces the target.
            auto const handler = target->handler;
            handler->replace_text(std::nullopt, *typed, *this, app);
            return true;
        }
        return m_keyboard.text_input(text);
    });
}

bool Window::dispatch_action(Action const& action)
{
    return m_app.update([&](App&) { return m_keyboard.dispatch_action(action); });
}

} // namespace vumo::gui
