#pragma once

// What makes an element interactive: its id, hover and pressed styles, hover groups, mouse and
// keyboard listeners, focus, scrolling and caption roles. Div and the list share it; it runs its
// part of each phase for them:
//
//   request_layout  the style for this frame (hover and press as of the frame on screen);
//   prepaint        the hitbox, the element record, after-layout callbacks, scroll clamping;
//   paint           background, borders and shadows, the cursor, listeners for this frame and
//                   the node of the key dispatch tree.
//
// Hover, pressed state, pending clicks and the scroll position of a box without a tracked
// handle are kept under the element's global id, so all of these need an id: an element that
// asks for them without one is a programming error, and stops the program.

#include "gui/a11y/a11y.h"
#include "gui/element/element.h"
#include "gui/element/element_id.h"
#include "gui/element/scroll_handle.h"
#include "gui/element/style.h"
#include "gui/element/styled.h"
#include "gui/input/dispatch_tree.h"
#include "gui/input/drag_listeners.h"
#include "gui/input/focus.h"
#include "gui/keys/action.h"
#include "gui/keys/key_context.h"
#include "gui/window/mouse_event.h"
#include "gui/window/window.h"

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace vumo::gui {

// How many logical pixels one line of wheel scrolling moves.
inline constexpr float g_scroll_line_height = 20;

using ClickListener = std::move_only_function<void(ClickEvent const&, Window&, App&)>;
template<class E> using ElementMouseListener = std::move_only_function<void(E const&, Window&, App&)>;
using LayoutListener = std::move_only_function<void(Bounds, Window&, App&)>;

// What an interactive element keeps across frames.
struct InteractiveState {
    bool pressed = false;
    std::optional<MouseDownEvent> pending_click;
    ScrollHandle scroll;
};

class Interactivity {
public:
    struct ButtonListener {
        std::optional<MouseButton> button; // any button when unset
        DispatchPhase phase;
        ElementMouseListener<MouseDownEvent> down;
        ElementMouseListener<MouseUpEvent> up;
    };
    struct GroupStyle {
        SharedString group;
        StyleRefinement style;
    };
    struct ActionEntry {
        ActionTypeId type;
        DispatchPhase phase;
        std::move_only_function<void(Action const&, DispatchControl&, Window&, App&)> listener;
    };

    std::optional<ElementId> id;
    StyleRefinement base_style;
    std::optional<StyleRefinement> hover_style;
    std::optional<StyleRefinement> active_style;
    std::optional<StyleRefinement> focus_visible_style;
    std::vector<GroupStyle> group_hover_styles;
    std::optional<SharedString> group;
    bool occlude = false;
    std::optional<WindowControl> window_control;
    std::optional<ScrollHandle> tracked_scroll;

    std::vector<ClickListener> click_listeners;
    std::vector<ButtonListener> button_listeners;
    std::vector<ElementMouseListener<MouseUpEvent>> mouse_up_out_listeners;
    std::vector<ElementMouseListener<MouseMoveEvent>> mouse_move_listeners;
    std::vector<ElementMouseListener<ScrollWheelEvent>> scroll_wheel_listeners;
    std::vector<ElementMouseListener<MouseMoveEvent>> window_mouse_move_listeners;
    std::vector<ElementMouseListener<MouseUpEvent>> window_mouse_up_listeners;
    std::optional<TooltipBuilder> tooltip_builder;
    std::vector<LayoutListener> layout_listeners;

    std::optional<KeyContext> key_context;
    std::optional<FocusHandle> focus;
    std::optional<bool> tab_stop;
    std::optional<int> tab_index;
    std::vector<ActionEntry> action_listeners;
    std::vector<
        std::pair<DispatchPhase, std::move_only_function<void(KeyDownEvent const&, DispatchControl&, Window&, App&)>>>
        key_down_listeners;
    std::vector<std::move_only_function<void(std::string_view, Window&, App&)>> text_input_listeners;
    std::vector<LayoutListener> focused_layout_listeners;
    DragListeners drag;
    // What the element tells assistive technology; an element with a focus handle gets a node
    // without it too, so that clients can follow the focus.
    std::optional<A11y> a11y;

    // ---- The phases, for the element that owns this.

    // The element's global id (when it has an id) and its style for this frame.
    Style request_layout(Window& window);
    std::optional<GlobalElementId> global_id() const { return m_global_id; }
    Style const& computed_style() const { return m_style; }

    // Runs f() with the element's global id and hover group in effect.
    template<class F> decltype(auto) scoped(Window& window, F&& f);

    // Registers the hitbox and runs the after-layout callbacks. A scrolling element passes the
    // size of its content (from the top left of its padding box): the offset is clamped to it,
    // a pending scroll to a child is resolved with `child_bounds` (content coordinates).
    void prepaint(Bounds bounds, Window& window, App& app);
    // The scroll state of a scrolling element, else none.
    ScrollHandle* scroll_handle() { return m_scroll; }
    void clamp_scroll(Bounds bounds, Size content, std::span<Bounds const> child_bounds, Window& window);
    // The offset that children are drawn at: the scroll offset, else zero.
    Point scroll_offset() const { return m_scroll ? m_scroll->offset() : Point {}; }
    // The clip of the children: the padding box on the axes that clip, its corners rounded as the
    // box's own inner edge when both axes clip.
    std::optional<ContentMask> clip(Bounds bounds) const;

    // Paints the box (shadows, background, border) and registers listeners, then runs f() for
    // the children inside the element's dispatch node.
    template<class F> void paint(Bounds bounds, Window& window, App& app, F&& paint_children);
    // The whole paint phase of a box with children (nothing while it is not displayed): the box,
    // then the children inside its clip with its text style.
    void paint_with_children(Bounds bounds, Window& window, App& app, std::span<AnyElement> children);

    bool is_scroll_container() const
    {
        return m_style.overflow_x == Overflow::Scroll || m_style.overflow_y == Overflow::Scroll;
    }

    // The children painted next are rows `first`... of a list of `count`: each stands for a list
    // item to accessibility.
    void set_a11y_items(size_t first, size_t count) { m_a11y_items = { first, count }; }

private:
    bool needs_hitbox() const;
    // Outer shadows, the background and border, then inset shadows: all below the children.
    void paint_box(Bounds bounds, Window& window);
    void register_mouse_listeners(Window& window);
    bool has_dispatch_node() const;
    void fill_dispatch_node(Window& window, App& app);
    // The element's accessibility node, while the frame builds a tree.
    void open_a11y_node(Bounds bounds, Window& window);
    void close_a11y_node(Window& window);
    void paint_child(size_t index, AnyElement& child, Window& window, App& app);

    Style m_style;
    std::optional<GlobalElementId> m_global_id;
    std::shared_ptr<InteractiveState> m_state;
    ScrollHandle* m_scroll = nullptr;
    HitboxId m_hitbox;
    bool m_a11y_node = false;
    bool m_a11y_scroller = false;
    std::optional<std::pair<size_t, size_t>> m_a11y_items;
};

// The interaction builder methods, as a mixin over `D::interactivity()`.
template<class D> class Interactive {
public:
    D&& id(ElementId element_id)
    {
        return edit([&](Interactivity& i) { i.id = std::move(element_id); });
    }

    // Styles while the pointer is over the element, and while it is pressed there (over the
    // hover style). f(StyleBuilder&) sets them.
    template<class F> D&& hover(F&& f)
    {
        return edit([&](Interactivity& i) { i.hover_style = build(f); });
    }
    template<class F> D&& active(F&& f)
    {
        return edit([&](Interactivity& i) { i.active_style = build(f); });
    }
    // A style while the element's tracked focus handle has the focus and the window shows focus
    // (it came from the keyboard), over the hover and pressed styles.
    template<class F> D&& focus_visible(F&& f)
    {
        return edit([&](Interactivity& i) { i.focus_visible_style = build(f); });
    }
    // Names this element a hover group for its subtree.
    D&& group(SharedString name)
    {
        return edit([&](Interactivity& i) { i.group = std::move(name); });
    }
    // A style while the nearest enclosing group of that name is hovered.
    template<class F> D&& group_hover(SharedString name, F&& f)
    {
        return edit([&](Interactivity& i) { i.group_hover_styles.push_back({ std::move(name), build(f) }); });
    }
    // What the element tells assistive technology: role, name, states.
    D&& a11y(A11y description)
    {
        return edit([&](Interactivity& i) { i.a11y = std::move(description); });
    }
    // Hides what lies beneath from hover and presses.
    D&& occlude()
    {
        return edit([](Interactivity& i) { i.occlude = true; });
    }
    // The role the system gives this area of a custom caption: moving the window, or one of its
    // buttons.
    D&& window_control_area(WindowControl control)
    {
        return edit([&](Interactivity& i) { i.window_control = control; });
    }
    // Scrolls with this handle's position instead of one of its own.
    D&& track_scroll(ScrollHandle const& handle)
    {
        return edit([&](Interactivity& i) { i.tracked_scroll = handle; });
    }

    // f(ClickEvent const&, Window&, App&): the left button pressed and released over the
    // element, or Enter or Space on it while it has the focus.
    template<class F> D&& on_click(F&& f)
    {
        return edit([&](Interactivity& i) { i.click_listeners.emplace_back(std::forward<F>(f)); });
    }
    // f(MouseDownEvent const&, Window&, App&), while the pointer is over the element.
    template<class F> D&& on_mouse_down(MouseButton button, F&& f)
    {
        return add_button(button, DispatchPhase::Bubble, std::forward<F>(f), {});
    }
    // The same for every button.
    template<class F> D&& on_any_mouse_down(F&& f)
    {
        return add_button({}, DispatchPhase::Bubble, std::forward<F>(f), {});
    }
    // In the capture phase: before the elements on top of this one see the press.
    template<class F> D&& capture_mouse_down(F&& f)
    {
        return add_button({}, DispatchPhase::Capture, std::forward<F>(f), {});
    }
    template<class F> D&& on_mouse_up(MouseButton button, F&& f)
    {
        return add_button(button, DispatchPhase::Bubble, {}, std::forward<F>(f));
    }
    // A button released anywhere but over the element.
    template<class F> D&& on_mouse_up_out(F&& f)
    {
        return edit([&](Interactivity& i) { i.mouse_up_out_listeners.emplace_back(std::forward<F>(f)); });
    }
    template<class F> D&& on_mouse_move(F&& f)
    {
        return edit([&](Interactivity& i) { i.mouse_move_listeners.emplace_back(std::forward<F>(f)); });
    }
    template<class F> D&& on_scroll_wheel(F&& f)
    {
        return edit([&](Interactivity& i) { i.scroll_wheel_listeners.emplace_back(std::forward<F>(f)); });
    }
    // f(MouseMoveEvent const&, Window&, App&) for every move anywhere in the window, before
    // any element sees it, for each frame the element is drawn in: a drag that goes on wherever
    // the pointer goes, elements that block the mouse included.
    template<class F> D&& on_window_mouse_move(F&& f)
    {
        return edit([&](Interactivity& i) { i.window_mouse_move_listeners.emplace_back(std::forward<F>(f)); });
    }
    // f(MouseUpEvent const&, Window&, App&) for every release anywhere in the window, likewise.
    template<class F> D&& on_window_mouse_up(F&& f)
    {
        return edit([&](Interactivity& i) { i.window_mouse_up_listeners.emplace_back(std::forward<F>(f)); });
    }
    // f(Window&, App&) -> AnyView: the view shown near the pointer once it has rested on the
    // element for g_tooltip_delay, until it leaves, presses or scrolls. Moving onto the tooltip
    // does not keep it open. Replaces an earlier tooltip.
    template<class F> D&& tooltip(F&& f)
    {
        return edit([&](Interactivity& i) { i.tooltip_builder = TooltipBuilder(std::forward<F>(f)); });
    }
    // f(Bounds, Window&, App&) each time the element is laid out.
    template<class F> D&& on_layout(F&& f)
    {
        return edit([&](Interactivity& i) { i.layout_listeners.emplace_back(std::forward<F>(f)); });
    }

    D&& key_context(KeyContext context)
    {
        return edit([&](Interactivity& i) { i.key_context = std::move(context); });
    }
    // Focusing the handle focuses this element; a press on the element focuses the handle.
    D&& track_focus(FocusHandle const& handle)
    {
        return edit([&](Interactivity& i) { i.focus = handle; });
    }
    D&& tab_stop(bool on)
    {
        return edit([&](Interactivity& i) { i.tab_stop = on; });
    }
    D&& tab_index(int index)
    {
        return edit([&](Interactivity& i) { i.tab_index = index; });
    }
    // f(A const&, Window&, App&), or f(A const&, DispatchControl&, Window&, App&) to pass the
    // action on: an action on the focus path, in the bubble phase.
    template<class A, class F> D&& on_action(F&& f) { return add_action<A>(DispatchPhase::Bubble, std::forward<F>(f)); }
    template<class A, class F> D&& capture_action(F&& f)
    {
        return add_action<A>(DispatchPhase::Capture, std::forward<F>(f));
    }
    // f(KeyDownEvent const&, DispatchControl&, Window&, App&) for keys no binding took.
    template<class F> D&& on_key_down(F&& f)
    {
        return edit(
            [&](Interactivity& i) { i.key_down_listeners.emplace_back(DispatchPhase::Bubble, std::forward<F>(f)); });
    }
    // f(std::string_view, Window&, App&): text typed while the focus is on this element or inside
    // it, when no binding or key listener took the key that typed it.
    template<class F> D&& on_text_input(F&& f)
    {
        return edit([&](Interactivity& i) { i.text_input_listeners.emplace_back(std::forward<F>(f)); });
    }
    // f(Bounds, Window&, App&) each time the element is laid out while it holds the window's
    // focus: to keep the focused element in view.
    template<class F> D&& on_focused_layout(F&& f)
    {
        return edit([&](Interactivity& i) { i.focused_layout_listeners.emplace_back(std::forward<F>(f)); });
    }

    // Dragging the element with the left button past the system's drag distance starts a drag
    // carrying a copy of `payload`; view(P const&, Window&, App&) builds what follows the pointer,
    // each frame while the drag runs. Needs an id.
    template<class P, class F> D&& on_drag(P payload, F&& view)
    {
        return edit([&](Interactivity& i) {
            i.drag.source = DragListeners::Source { std::move(payload), typed_drag_view<P>(std::forward<F>(view)) };
        });
    }
    // f(DragMoveEvent<P> const&, Window&, App&) on each move of a drag of a P, wherever the
    // pointer is; the event has the element's bounds.
    template<class P, class F> D&& on_drag_move(F&& f)
    {
        return edit(
            [&](Interactivity& i) { i.drag.moves.emplace_back(typeid(P), typed_drag_move<P>(std::forward<F>(f))); });
    }
    // f(P const&, Window&, App&) when a drag of a P is released over the element; the innermost
    // such element under the pointer takes it.
    template<class P, class F> D&& on_drop(F&& f)
    {
        return edit([&](Interactivity& i) { i.drag.drops.emplace_back(typeid(P), typed_drop<P>(std::forward<F>(f))); });
    }

private:
    D& self() { return static_cast<D&>(*this); }
    template<class F> D&& edit(F&& f)
    {
        f(self().interactivity());
        return std::move(self());
    }
    template<class F> static StyleRefinement build(F& f)
    {
        StyleBuilder builder;
        f(builder);
        return builder.take();
    }
    D&& add_button(std::optional<MouseButton> button, DispatchPhase phase, ElementMouseListener<MouseDownEvent> down,
        ElementMouseListener<MouseUpEvent> up)
    {
        return edit([&](Interactivity& i) {
            i.button_listeners.push_back({ button, phase, std::move(down), std::move(up) });
        });
    }
    template<class A, class F> D&& add_action(DispatchPhase phase, F&& f)
    {
        return edit([&](Interactivity& i) {
            i.action_listeners.push_back({ A::type_id(), phase,
                [f = std::forward<F>(f)](
                    Action const& action, DispatchControl& control, Window& window, App& app) mutable {
                    A const& typed = static_cast<A const&>(action);
                    if constexpr (std::is_invocable_v<F&, A const&, DispatchControl&, Window&, App&>)
                        f(typed, control, window, app);
                    else
                        f(typed, window, app);
                } });
        });
    }
};

// ---- Templates

template<class F> decltype(auto) Interactivity::scoped(Window& window, F&& f)
{
    return window.with_global_id(m_global_id, [&]() -> decltype(auto) {
        if (group && m_global_id) {
            window.push_group(*group, *m_global_id);
            struct Pop {
                Window& w;
                ~Pop() { w.pop_group(); }
            } pop { window };
            return std::forward<F>(f)();
        }
        return std::forward<F>(f)();
    });
}

template<class F> void Interactivity::paint(Bounds bounds, Window& window, App& app, F&& paint_children)
{
    window.with_opacity(m_style.opacity, [&] {
        // The node opens first: the keyboard click of a focusable element belongs to it.
        bool const node = has_dispatch_node();
        if (node) {
            window.dispatch_tree().push_node();
            fill_dispatch_node(window, app);
        }
        open_a11y_node(bounds, window);
        paint_box(bounds, window);
        register_mouse_listeners(window);
        drag.paint(bounds, m_hitbox, m_global_id, window);
        paint_children();
        close_a11y_node(window);
        if (node)
            window.dispatch_tree().pop_node();
    });
}

} // namespace vumo::gui
