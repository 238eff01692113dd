#include "gui/element/interactivity.h"

#include "gui/a11y/window_a11y.h"
#include "gui/app/fatal.h"

#include <algorithm>
#include <cmath>

namespace vumo::gui {

Style Interactivity::request_layout(Window& window)
{
    m_global_id.reset();
    m_state.reset();
    m_scroll = nullptr;
    m_hitbox = {};
    if (id) {
        m_global_id = window.child_global_id(*id);
        m_state = window.element_state<InteractiveState>(*m_global_id);
    }

    Style style;
    style.refine(base_style);
    bool const scrolls = style.overflow_x == Overflow::Scroll || style.overflow_y == Overflow::Scroll;
    if (!m_global_id
        && (hover_style || active_style || group || !click_listeners.empty() || scrolls || tooltip_builder))
        fatal("an element with hover or pressed styles, a hover group, clicks, scrolling or a tooltip needs an id");
    if (m_global_id) {
        if (hover_style && window.is_element_hovered(*m_global_id))
            style.refine(*hover_style);
        if (active_style && m_state->pressed)
            style.refine(*active_style);
    }
    for (auto const& group_style : group_hover_styles) {
        // The group is this element or the nearest enclosing one of that name.
        auto const element
            = group && *group == group_style.group ? m_global_id : window.group_element(group_style.group);
        if (element && window.is_element_hovered(*element))
            style.refine(group_style.style);
    }
    if (focus_visible_style && focus && window.keyboard().is_focused(*focus) && window.keyboard().focus_visible())
        style.refine(*focus_visible_style);
    m_style = style;
    return style;
}

bool Interactivity::needs_hitbox() const
{
    return hover_style || active_style || group || occlude || window_control || m_style.cursor
        || !click_listeners.empty() || !button_listeners.empty() || !mouse_up_out_listeners.empty()
        || !mouse_move_listeners.empty() || !scroll_wheel_listeners.empty() || focus || is_scroll_container()
        || drag.needs_hitbox() || tooltip_builder;
}

void Interactivity::prepaint(Bounds bounds, Window& window, App& app)
{
    if (needs_hitbox())
        m_hitbox
            = window.insert_hitbox(bounds, occlude ? HitboxBehavior::Occlude : HitboxBehavior::Normal, m_global_id);
    if (m_global_id) {
        if (hover_style || group)
            window.watch_hover(*m_global_id);
        window.record_element(*m_global_id, *id, bounds, m_hitbox ? std::optional<HitboxId>(m_hitbox) : std::nullopt,
            focus ? std::optional<FocusId>(focus->id()) : std::nullopt);
        if (tooltip_builder) {
            window.set_tooltip(m_hitbox, *m_global_id, std::move(*tooltip_builder));
            tooltip_builder.reset();
        }
    }
    if (is_scroll_container()) {
        if (tracked_scroll)
            m_scroll = &*tracked_scroll;
        else if (m_state)
            m_scroll = &m_state->scroll;
    }
    for (auto& listener : layout_listeners)
        listener(bounds, window, app);
    if (focus && window.keyboard().is_focused(*focus)) {
        for (auto& listener : focused_layout_listeners)
            listener(bounds, window, app);
    }
}

void Interactivity::clamp_scroll(Bounds bounds, Size content, std::span<Bounds const> child_bounds, Window& window)
{
    if (!m_scroll)
        return;
    auto& state = m_scroll->state();
    Edges<float> const border = m_style.border_widths();
    Size const view { std::max(0.0f, bounds.width() - border.left - border.right),
        std::max(0.0f, bounds.height() - border.top - border.bottom) };
    Point max { std::max(0.0f, content.width - border.left - border.right - view.width),
        std::max(0.0f, content.height - border.top - border.bottom - view.height) };
    if (m_style.overflow_x != Overflow::Scroll)
        max.x = 0;
    if (m_style.overflow_y != Overflow::Scroll)
        max.y = 0;
    Point offset = state.offset;
    if (state.pending_item) {
        if (*state.pending_item < child_bounds.size())
            offset = reveal(offset, child_bounds[*state.pending_item], view);
        state.pending_item.reset();
    }
    // Whole device pixels, so that scrolled content stays as sharp as it was laid out.
    float const scale = window.scale_factor();
    offset.x = snap_to_device(std::clamp(offset.x, -max.x, 0.0f), scale);
    offset.y = snap_to_device(std::clamp(offset.y, -max.y, 0.0f), scale);
    state.offset = offset;
    state.max_offset = max;
    state.viewport = { { bounds.left() + border.left, bounds.top() + border.top }, view };
}

std::optional<ContentMask> Interactivity::clip(Bounds bounds) const
{
    if (!m_style.clips_x() && !m_style.clips_y())
        return std::nullopt;
    // Clip to the padding box on the axes that clip; the other axis stays open.
    Edges<float> const border = m_style.border_widths();
    float const huge = 1e9f;
    Bounds clip = bounds;
    if (m_style.clips_x())
        clip = { { bounds.left() + border.left, clip.top() },
            { std::max(0.0f, bounds.width() - border.left - border.right), clip.height() } };
    else
        clip = { { -huge, clip.top() }, { 2 * huge, clip.height() } };
    if (m_style.clips_y())
        clip = { { clip.left(), bounds.top() + border.top },
            { clip.width(), std::max(0.0f, bounds.height() - border.top - border.bottom) } };
    else
        clip = { { clip.left(), -huge }, { clip.width(), 2 * huge } };
    if (!m_style.clips_x() || !m_style.clips_y())
        return ContentMask { clip };
    // The inner edge's corners: each radius less the wider of the two borders that meet there.
    Corners<float> const outer = m_style.corner_radii();
    auto inner = [](float radius, float a, float b) { return std::max(0.0f, radius - std::max(a, b)); };
    return ContentMask { clip,
        { inner(outer.top_left, border.left, border.top), inner(outer.top_right, border.right, border.top),
            inner(outer.bottom_right, border.right, border.bottom),
            inner(outer.bottom_left, border.left, border.bottom) } };
}

void Interactivity::paint_box(Bounds bounds, Window& window)
{
    Corners<float> const radii = m_style.corner_radii();
    std::vector<BoxShadow> outer;
    std::vector<BoxShadow> inner;
    for (auto const& shadow : m_style.box_shadows)
        (shadow.inset ? inner : outer).push_back(shadow);
    if (!outer.empty())
        window.paint_shadows(bounds, radii, outer);
    bool const has_background = !m_style.background.is_transparent() || m_style.background_gradient;
    if (has_background || m_style.has_border()) {
        Quad quad;
        quad.bounds = bounds;
        quad.radii = radii;
        quad.background = m_style.background.to_rgba();
        quad.gradient = m_style.background_gradient;
        if (m_style.has_border()) {
            quad.border_widths = m_style.border_widths();
            quad.border_color = m_style.border_color.to_rgba();
            quad.border_style = m_style.border_style;
        }
        window.paint_quad(quad);
    }
    if (!inner.empty())
        window.paint_shadows(bounds, radii, inner);
    if (m_hitbox) {
        if (m_style.cursor)
            window.set_cursor_style(*m_style.cursor, m_hitbox);
        if (window_control)
            window.insert_window_control(*window_control, m_hitbox);
    }
}

void Interactivity::register_mouse_listeners(Window& window)
{
    for (auto& f : window_mouse_move_listeners)
        window.on_mouse<MouseMoveEvent>(
            [f = std::move(f)](MouseMoveEvent const& e, DispatchPhase phase, Window& w, App& app) mutable {
                if (phase == DispatchPhase::Capture)
                    f(e, w, app);
            });
    for (auto& f : window_mouse_up_listeners)
        window.on_mouse<MouseUpEvent>(
            [f = std::move(f)](MouseUpEvent const& e, DispatchPhase phase, Window& w, App& app) mutable {
                if (phase == DispatchPhase::Capture)
                    f(e, w, app);
            });
    if (!m_hitbox)
        return;
    HitboxId const hitbox = m_hitbox;

    if (focus) {
        window.on_mouse<MouseDownEvent>(
            [hitbox, handle = *focus](MouseDownEvent const&, DispatchPhase phase, Window& w, App&) {
                // The innermost focusable element under the pointer takes the focus.
                if (phase == DispatchPhase::Bubble && !w.default_prevented() && w.is_hitbox_hovered(hitbox)) {
                    w.focus(handle);
                    w.prevent_default();
                }
            });
    }

    if (m_state && active_style) {
        window.on_mouse<MouseDownEvent>(
            [hitbox, state = m_state](MouseDownEvent const& e, DispatchPhase phase, Window& w, App&) {
                if (phase == DispatchPhase::Bubble && e.button == MouseButton::Left && w.is_hitbox_hovered(hitbox)) {
                    state->pressed = true;
                    w.refresh();
                }
            });
        window.on_mouse<MouseUpEvent>([state = m_state](MouseUpEvent const&, DispatchPhase phase, Window& w, App&) {
            if (phase == DispatchPhase::Capture && state->pressed) {
                state->pressed = false;
                w.refresh();
            }
        });
        window.on_mouse<MouseCaptureLostEvent>(
            [state = m_state](MouseCaptureLostEvent const&, DispatchPhase phase, Window& w, App&) {
                if (phase == DispatchPhase::Capture && state->pressed) {
                    state->pressed = false;
                    w.refresh();
                }
            });
    }

    if (m_state && !click_listeners.empty()) {
        window.on_mouse<MouseDownEvent>(
            [hitbox, state = m_state](MouseDownEvent const& e, DispatchPhase phase, Window& w, App&) {
                if (phase == DispatchPhase::Bubble && e.button == MouseButton::Left && w.is_hitbox_hovered(hitbox))
                    state->pending_click = e;
            });
        // The release will not come: the press clicks nothing.
        window.on_mouse<MouseCaptureLostEvent>([state = m_state](MouseCaptureLostEvent const&, DispatchPhase, Window&,
                                                   App&) { state->pending_click.reset(); });
        auto listeners = std::make_shared<std::vector<ClickListener>>(std::move(click_listeners));
        window.on_mouse<MouseUpEvent>(
            [hitbox, state = m_state, listeners](MouseUpEvent const& e, DispatchPhase phase, Window& w, App& app) {
                if (e.button != MouseButton::Left)
                    return;
                if (phase == DispatchPhase::Capture) {
                    // Released elsewhere, or at the end of a drag: no click.
                    if (!w.is_hitbox_hovered(hitbox) || w.active_drag())
                        state->pending_click.reset();
                    return;
                }
                if (!state->pending_click || !w.is_hitbox_hovered(hitbox))
                    return;
                ClickEvent const click { *state->pending_click, e, false };
                state->pending_click.reset();
                for (auto& listener : *listeners)
                    listener(click, w, app);
            });
        if (focus) {
            window.dispatch_tree().on_keyboard_click([listeners, w = &window, app = &window.app()] {
                ClickEvent const click { {}, {}, true };
                for (auto& listener : *listeners)
                    listener(click, *w, *app);
            });
        }
        // A client's "invoke" is a click from the keyboard: no pointer position goes with it.
        if (A11yTreeBuilder* builder = window.a11y().builder(); builder && m_a11y_node) {
            builder->set_default_action([listeners, w = &window, app = &window.app()] {
                ClickEvent const click { {}, {}, true };
                for (auto& listener : *listeners)
                    listener(click, *w, *app);
            });
        }
    }

    for (auto& entry : button_listeners) {
        if (entry.down)
            window.on_mouse<MouseDownEvent>(
                [hitbox, button = entry.button, phase = entry.phase, f = std::move(entry.down)](
                    MouseDownEvent const& e, DispatchPhase current, Window& w, App& app) mutable {
                    if (current == phase && (!button || e.button == *button) && w.is_hitbox_hovered(hitbox))
                        f(e, w, app);
                });
        if (entry.up)
            window.on_mouse<MouseUpEvent>(
                [hitbox, button = entry.button, phase = entry.phase, f = std::move(entry.up)](
                    MouseUpEvent const& e, DispatchPhase current, Window& w, App& app) mutable {
                    if (current == phase && (!button || e.button == *button) && w.is_hitbox_hovered(hitbox))
                        f(e, w, app);
                });
    }
    for (auto& f : mouse_up_out_listeners)
        window.on_mouse<MouseUpEvent>(
            [hitbox, f = std::move(f)](MouseUpEvent const& e, DispatchPhase phase, Window& w, App& app) mutable {
                if (phase == DispatchPhase::Capture && !w.is_hitbox_hovered(hitbox))
                    f(e, w, app);
            });
    for (auto& f : mouse_move_listeners)
        window.on_mouse<MouseMoveEvent>(
            [hitbox, f = std::move(f)](MouseMoveEvent const& e, DispatchPhase phase, Window& w, App& app) mutable {
                if (phase == DispatchPhase::Bubble && w.is_hitbox_hovered(hitbox))
                    f(e, w, app);
            });
    for (auto& f : scroll_wheel_listeners)
        window.on_mouse<ScrollWheelEvent>(
            [hitbox, f = std::move(f)](ScrollWheelEvent const& e, DispatchPhase phase, Window& w, App& app) mutable {
                if (phase == DispatchPhase::Bubble && w.is_hitbox_hovered(hitbox))
                    f(e, w, app);
            });

    if (m_scroll) {
        // The innermost scrolling element under the pointer takes the wheel, on the axes it
        // can move along.
        window.on_mouse<ScrollWheelEvent>(
            [hitbox, handle = *m_scroll](ScrollWheelEvent const& e, DispatchPhase phase, Window& w, App&) {
                if (phase != DispatchPhase::Bubble || !w.is_hitbox_hovered(hitbox))
                    return;
                auto& state = handle.state();
                Point delta = e.delta.in_pixels(g_scroll_line_height);
                // Shift turns a wheel that only scrolls vertically into horizontal scrolling.
                if (e.modifiers.shift && delta.x == 0) {
                    delta.x = delta.y;
                    delta.y = 0;
                }
                bool const takes_x = delta.x != 0 && state.max_offset.x > 0;
                bool const takes_y = delta.y != 0 && state.max_offset.y > 0;
                if (!takes_x && !takes_y)
                    return;
                Point offset = state.offset;
                if (takes_x)
                    offset.x = std::clamp(offset.x + delta.x, -state.max_offset.x, 0.0f);
                if (takes_y)
                    offset.y = std::clamp(offset.y + delta.y, -state.max_offset.y, 0.0f);
                if (offset != state.offset) {
                    state.offset = offset;
                    w.refresh();
                }
                w.stop_propagation();
            });
    }
}

bool Interactivity::has_dispatch_node() const
{
    return key_context || focus || !action_listeners.empty() || !key_down_listeners.empty()
        || !text_input_listeners.empty();
}

void Interactivity::fill_dispatch_node(Window& window, App& app)
{
    DispatchTree& tree = window.dispatch_tree();
    if (key_context)
        tree.set_key_context(*key_context);
    if (focus)
        tree.set_focus(*focus, tab_stop, tab_index);
    for (auto& entry : action_listeners)
        tree.on_action(entry.type, entry.phase,
            [f = std::move(entry.listener), w = &window, a = &app](
                Action const& action, DispatchControl& control) mutable { f(action, control, *w, *a); });
    for (auto& [phase, listener] : key_down_listeners)
        tree.on_key_down(phase,
            [f = std::move(listener), w = &window, a = &app](
                KeyDownEvent const& event, DispatchControl& control) mutable { f(event, control, *w, *a); });
    for (auto& listener : text_input_listeners)
        tree.on_text_input(
            [f = std::move(listener), w = &window, a = &app](std::string_view text) mutable { f(text, *w, *a); });
}

void Interactivity::open_a11y_node(Bounds bounds, Window& window)
{
    m_a11y_node = false;
    m_a11y_scroller = false;
    A11yTreeBuilder* builder = window.a11y().builder();
    if (!builder)
        return;
    if (a11y || focus) {
        builder->push(m_global_id, a11y.value_or(A11y {}), bounds);
        m_a11y_node = true;
        if (focus)
            builder->set_focus(focus->downgrade(), window.keyboard().is_focused(*focus));
    }
    if (m_scroll) {
        builder->push_scroller(*m_scroll);
        m_a11y_scroller = true;
    }
}

void Interactivity::close_a11y_node(Window& window)
{
    A11yTreeBuilder* builder = window.a11y().builder();
    if (!builder)
        return;
    if (m_a11y_scroller)
        builder->pop_scroller();
    if (m_a11y_node)
        builder->pop();
    m_a11y_scroller = false;
    m_a11y_node = false;
}

void Interactivity::paint_child(size_t index, AnyElement& child, Window& window, App& app)
{
    A11yTreeBuilder* builder = window.a11y().builder();
    if (!builder || !m_a11y_items) {
        child.paint(window, app);
        return;
    }
    auto const [first, count] = *m_a11y_items;
    size_t const row = first + index;
    GlobalElementId const item = (m_global_id ? *m_global_id : window.global_id()).child({ "a11y-item", row });
    builder->begin_item(item.value, row + 1, count);
    child.paint(window, app);
    builder->end_item(child.bounds());
}

void Interactivity::paint_with_children(Bounds bounds, Window& window, App& app, std::span<AnyElement> children)
{
    if (m_style.display == Display::None)
        return;
    scoped(window, [&] {
        paint(bounds, window, app, [&] {
            window.with_content_mask(clip(bounds), [&] {
                window.with_text_style(m_style.text, [&] {
                    for (size_t i = 0; i < children.size(); ++i)
                        paint_child(i, children[i], window, app);
                });
            });
        });
    });
}

} // namespace vumo::gui
