#pragma once

// A window's frames, without the operating system: the viewport, the root view's element tree
// built afresh for each frame, layout, hitboxes, mouse and keyboard dispatch, and the scene that
// a renderer draws. The Win32 window wraps one of these; headless tests use it directly.
//
// Drawing a frame runs the three element phases over the whole tree (request_layout, compute
// layout, prepaint, paint) into the "next" frame, then makes it the frame on screen. Input is
// always dispatched against the frame on screen: its hitboxes and its listeners, which live
// until the next frame replaces them.
//
// A window records the entities its render reads (through the App's render tracker); notifying
// one of them makes the window dirty, and so does anything that changes what it would draw
// (hover, a press, scrolling, resizing).
//
// This file declares the window; window.cpp defines drawing and the element-facing calls,
// window_input.cpp the dispatch of input. UI thread only.

#include "gui/app/app.h"
#include "gui/element/any_view.h"
#include "gui/element/arena.h"
#include "gui/element/element.h"
#include "gui/element/element_id.h"
#include "gui/element/style.h"
#include "gui/forward.h"
#include "gui/ime/ime_event.h"
#include "gui/ime/input_handler.h"
#include "gui/input/drag.h"
#include "gui/input/keyboard.h"
#include "gui/layout/layout_engine.h"
#include "gui/scene/renderer.h"
#include "gui/scene/scene.h"
#include "gui/text/line_cache.h"
#include "gui/window/mouse_event.h"
#include "gui/window/root_builder.h"
#include "gui/window/window_services.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace vumo::gui {

class WindowA11y;

struct HitboxId {
    uint64_t value = 0;

    explicit operator bool() const { return value != 0; }
    friend bool operator==(HitboxId, HitboxId) = default;
};

enum class HitboxBehavior : uint8_t {
    Normal,
    // Hides what lies beneath from hover and presses.
    Occlude,
};

struct Hitbox {
    HitboxId id;
    Bounds bounds; // clipped to the content mask it was registered under
    HitboxBehavior behavior = HitboxBehavior::Normal;
    std::optional<GlobalElementId> element;
};

// The roles areas of a custom caption play for the system: moving the window, and its buttons.
enum class WindowControl : uint8_t {
    Drag,
    Minimize,
    Maximize,
    Close,
};

// What a frame recorded of an element with an id, for tests and tools that look elements up.
struct ElementRecord {
    ElementId id;
    GlobalElementId parent;
    Bounds bounds;
    std::optional<HitboxId> hitbox;
    // The focus handle the element tracks.
    std::optional<FocusId> focus;
};

// Input as the platform delivers it to a window.
using PlatformInput = std::variant<MouseDownEvent, MouseUpEvent, MouseMoveEvent, MouseExitedEvent, ScrollWheelEvent,
    MouseCaptureLostEvent, KeyDownEvent, KeyUpEvent, TextInputEvent, FileDropEvent, ImeEvent>;

enum class WindowKind : uint8_t {
    Normal,
    // Owned by its parent window, without frame or taskbar button; it never takes the activation,
    // so keys stay with the parent's focused element. Opened where `bounds` says, relative to the
    // parent, and moved by its content (WindowHost::move_and_show).
    Popup,
};

enum class WindowBackground : uint8_t {
    Opaque,
    // What the scene leaves uncovered is see-through (per-pixel alpha).
    Transparent,
};

struct WindowOptions {
    // The size of the client area in logical pixels; a window on screen takes its scale factor
    // from the monitor it opens on.
    Size viewport { 1280, 800 };
    float scale_factor = 1;
    // The text size that rems multiply.
    float rem_size = 16;

    // For windows on screen.
    std::string title;
    // The client area reaches the top edge; the root draws the caption and marks its parts with
    // window_control_area.
    bool custom_titlebar = true;
    // The smallest client area the user can size the window to, logical pixels.
    Size min_size { 360, 240 };
    bool show = true;

    WindowKind kind = WindowKind::Normal;
    // A popup's owner: the popup goes with it and stays above it.
    std::optional<WindowId> parent;
    // A popup's first bounds, relative to the parent's client area in the parent's logical pixels;
    // the size, when given, takes the place of `viewport`.
    std::optional<Bounds> bounds;
    WindowBackground background = WindowBackground::Opaque;
};

struct FrameTimings {
    using Duration = std::chrono::nanoseconds;
    Duration build {}; // the views' render and the elements' request_layout
    Duration layout {};
    Duration prepaint {};
    Duration paint {};
};

// A mouse listener registered for one frame. Capture-phase listeners run first, in paint order
// (back to front); then bubble-phase listeners in reverse (front to back). A listener may stop
// the event from reaching the rest.
using MouseListener = std::move_only_function<void(MouseEvent const&, DispatchPhase, Window&, App&)>;

// Builds the view a tooltip shows, when the pointer has rested on its element long enough.
using TooltipBuilder = std::move_only_function<AnyView(Window&, App&)>;

// How long the pointer rests on an element before its tooltip shows.
inline constexpr Duration g_tooltip_delay = std::chrono::milliseconds(500);

class Window {
public:
    Window(App& app, TextSystem& text_system, WindowOptions options, RootBuilder root, Renderer* renderer = nullptr);
    Window(Window const&) = delete;
    Window& operator=(Window const&) = delete;
    ~Window();

    App& app() const { return m_app; }
    WindowId id() const { return m_id; }
    Size viewport_size() const { return m_options.viewport; }
    float scale_factor() const { return m_options.scale_factor; }
    float rem_size() const { return m_options.rem_size; }
    void resize(Size viewport, float scale_factor);
    WindowKind kind() const { return m_options.kind; }
    std::optional<WindowId> parent() const { return m_options.parent; }

    // The platform's side of a window on screen (where it is, moving it, its hit testing); none
    // for windows without one.
    WindowHost* host() const { return m_host; }
    void set_host(WindowHost* host) { m_host = host; }
    // Accessibility: the node tree of the frame on screen while a client listens, and its events
    // (gui/a11y/window_a11y.h). Shared with the nodes handed to clients, which may outlive the
    // window.
    WindowA11y& a11y() { return *m_a11y; }
    std::shared_ptr<WindowA11y> const& a11y_handle() const { return m_a11y; }

    // Asks the platform to close the window once the current update (or frame) is over.
    void remove() { m_remove_requested = true; }
    bool remove_requested() const { return m_remove_requested; }

    // ---- The window on screen: activation, bounds, look, settings, full screen, the system's
    // messages (window_services.cpp; see gui/window/window_services.h) ----

    bool is_active() const { return m_services.active; }
    // Brings the window to the front with the keyboard, restoring it when it is minimised.
    void activate();
    // The window's rectangle on the screen, frame included; none without a host.
    std::optional<ScreenRect> bounds_on_screen() const;
    Appearance const& appearance() const { return m_services.appearance; }
    SystemSettings const& system_settings() const { return m_services.settings; }
    bool is_fullscreen() const { return m_services.fullscreen; }
    // Fills the monitor the window is on, without a frame; toggled again, the window returns to
    // the bounds and state (maximised or not) it had.
    void toggle_fullscreen();
    // The system's handle of the window (an HWND on Windows); null without one.
    void* native_handle() const;
    Subscription observe_activation(WindowObserver observer);
    Subscription observe_bounds(WindowObserver observer);
    Subscription observe_appearance(WindowObserver observer);
    Subscription observe_system_settings(WindowObserver observer);
    // After a frame that left out the focused element (or whose focus handle went): the window
    // keeps the focus on the dead element, and the observer decides where it goes, starting from
    // lost_focus_path().
    Subscription observe_focus_lost(WindowObserver observer);
    // The focus handles of the elements around the element that lost the focus last, as the frame
    // before showed them, innermost first.
    std::vector<WeakFocusHandle> const& lost_focus_path() const { return m_lost_focus_path; }
    // Hooks see the messages in the order they were added; the first to take one ends its round.
    Subscription add_message_hook(MessageHook hook);

    // The platform's reports. Observers hear a change of activation, bounds or look; they hear
    // every report of the settings, as the system's notice may concern one not kept here.
    void set_active(bool active);
    void report_bounds_changed();
    void set_appearance(Appearance const& appearance);
    void report_system_settings(SystemSettings const& settings);
    void report_focus_lost(std::vector<WeakFocusHandle> around);
    void set_fullscreen_state(bool fullscreen);
    std::optional<intptr_t> run_message_hooks(NativeMessage const& message);

    // Asks for another frame.
    void refresh();
    // Asks for a frame one display interval from now, for what moves by itself (an animation
    // under way); asked again while a request is waiting, nothing more happens.
    void request_animation_frame();
    // With reduced motion, animations show their end at once (gui/anim/animation.h).
    bool reduced_motion() const { return m_reduced_motion; }
    void set_reduced_motion(bool reduced);
    bool is_dirty() const;
    // Draws one frame (dirty or not) and hands its scene to the renderer.
    void draw();
    // Draws while the window is dirty, at most `max_frames` times; the number drawn.
    int draw_until_clean(int max_frames = 8);
    uint64_t frame_count() const { return m_frame_count; }
    FrameTimings const& last_frame_timings() const { return m_timings; }
    // The scene of the frame on screen.
    Scene const& scene() const { return m_rendered.scene; }

    // ---- Input, dispatched against the frame on screen (window_input.cpp) ----

    // Any input: the platform's window and simulated input in tests come through here. True when
    // a key or text was taken, or a mouse listener stopped the event or did its default action.
    bool dispatch_input(PlatformInput const& input);
    void dispatch_mouse(MouseEvent const& event);
    // From a listener: nothing after it sees the event.
    void stop_propagation() { m_propagate = false; }
    // From a listener: the rest still see the event, but know that its default action (taking
    // the focus, say) was done or is not wanted.
    void prevent_default() { m_default_prevented = true; }
    bool default_prevented() const { return m_default_prevented; }
    Point mouse_position() const { return m_mouse_position; }
    // The pointer's shape over the frame on screen: the window-wide cursor of that frame, else
    // the cursor of the topmost hovered element that sets one.
    Cursor cursor() const;
    // The caption role of the point, for the system's hit testing of a custom caption: the role
    // of the topmost element there, if it has one.
    std::optional<WindowControl> window_control_at(Point position) const;
    // The hitboxes under a point, topmost first, down to and with the first that occludes.
    std::vector<HitboxId> hit_test(Point position) const;
    bool is_hitbox_hovered(HitboxId id) const;
    // The element whose tooltip shows, if one does.
    std::optional<GlobalElementId> tooltip_owner() const
    {
        return m_tooltip.view ? m_tooltip.owner : std::optional<GlobalElementId>();
    }

    // Keyboard focus and keys; see gui/input/keyboard.h for the order keys travel in.
    Keyboard& keyboard() { return m_keyboard; }
    void focus(FocusHandle const& handle);
    void blur();
    bool focus_next();
    bool focus_prev();
    bool dispatch_key_down(KeyDownEvent const& event);
    void dispatch_key_up(KeyUpEvent const& event);
    bool dispatch_text(std::string_view text);
    bool dispatch_action(Action const& action);

    // ---- Typed text and input methods (window_ime.cpp) ----

    // The element that edits text, as it painted itself while holding the focus.
    struct InputTarget {
        FocusId focus;
        std::shared_ptr<InputHandler> handler;
        Bounds bounds;
    };
    // Paint: while `focus` holds the focus, typed text and input-method events go to `handler`
    // (instead of the text listeners); `bounds` are the element's, for placing the input
    // method's windows. The last call of a frame counts.
    void handle_input(FocusHandle const& focus, std::shared_ptr<InputHandler> handler, Bounds bounds);
    // The target of the frame on screen, while its element holds the live focus.
    InputTarget const* focused_input() const;
    // True when a handler took the event. A character goes the way of typed text: not to the
    // handler when a binding or listener took the key that typed it.
    bool dispatch_ime(ImeEvent const& event);
    // Keeps the text being composed in the focused field as typed and has the input method
    // forget it: the focus is about to leave the field, and what the input method sends next
    // belongs to the next one.
    void commit_composition();

    // ---- Drags (gui/input/drag.h; window_drag.cpp) ----

    // Starts a drag, ending the one under way; the window draws its view under the pointer.
    void start_drag(ActiveDrag drag);
    ActiveDrag const* active_drag() const { return m_drag.get(); }
    // The drag under way, held: a listener that gets it may end the drag and still read it.
    std::shared_ptr<ActiveDrag const> active_drag_handle() const { return m_drag; }
    void cancel_drag();
    // How far a press must move to become a drag, logical pixels each way.
    Size drag_threshold() const { return m_drag_threshold; }
    void set_drag_threshold(Size threshold) { m_drag_threshold = threshold; }
    // Whether an element at the point, in the frame on screen, takes drops of the drag under way.
    bool can_drop_at(Point position) const;
    // Paint: the element of `hitbox` takes drops of payloads of `type`.
    void insert_drop_target(HitboxId hitbox, std::type_index type) { m_next.drop_targets.push_back({ hitbox, type }); }

    // ---- The frame on screen, for lookups ----

    std::optional<ElementRecord> element(GlobalElementId id) const;
    std::unordered_map<GlobalElementId, ElementRecord> const& elements() const { return m_rendered.elements; }
    // Hovered as of the last hit test, for elements that asked to be told (hover styles,
    // hover groups).
    bool is_element_hovered(GlobalElementId id) const { return m_hovered_elements.contains(id); }

    // ---- For elements while a frame is drawn (window.cpp) ----

    ElementArena& arena() { return m_arena; }
    LayoutEngine& layout_engine() { return m_layout; }
    LineCache& text() { return m_line_cache; }

    GlobalElementId global_id() const { return m_id_stack.back(); }
    GlobalElementId child_global_id(ElementId const& id) const { return global_id().child(id); }
    template<class F> decltype(auto) with_global_id(std::optional<GlobalElementId> id, F&& f);

    // State of an element kept across frames while the element is drawn; default-made the first
    // time. Shared, so that listeners of the frame on screen may hold it.
    template<class S> std::shared_ptr<S> element_state(GlobalElementId id);

    LayoutId request_layout(Style const& style, std::span<LayoutId const> children);
    LayoutId request_measured_layout(Style const& style, MeasureFunction measure);
    // A node's bounds in the window, moved by the current element offset.
    Bounds layout_bounds(LayoutId id) const { return m_layout.bounds(id).offset(m_element_offset); }

    Point element_offset() const { return m_element_offset; }
    template<class F> decltype(auto) with_element_offset(Point delta, F&& f);
    ContentMask content_mask() const { return m_mask_stack.back(); }
    // Clips to the intersection with the current mask.
    template<class F> decltype(auto) with_content_mask(std::optional<ContentMask> clip, F&& f);
    template<class F> decltype(auto) with_content_mask(std::optional<Bounds> clip, F&& f)
    {
        return with_content_mask(clip ? std::optional(ContentMask { *clip }) : std::nullopt, std::forward<F>(f));
    }
    TextStyle const& text_style() const { return m_text_styles.back(); }
    template<class F> decltype(auto) with_text_style(TextStyleRefinement const& refinement, F&& f);
    float opacity() const { return m_opacity; }
    // Paints with `opacity` as a group: below 1, what `f` paints goes into a layer of its own,
    // drawn at that opacity once complete, so that its parts do not show through each other.
    template<class F> decltype(auto) with_opacity(float opacity, F&& f);

    // Hover groups: descendants of the element that named the group can style themselves by
    // its hover; the nearest enclosing element of that name counts.
    void push_group(SharedString name, GlobalElementId element) { m_groups.push_back({ std::move(name), element }); }
    void pop_group() { m_groups.pop_back(); }
    std::optional<GlobalElementId> group_element(std::string_view name) const;

    // Prepaint: hitboxes (in the order they lie, later ones on top) and what a frame records of
    // an element with an id.
    HitboxId insert_hitbox(Bounds bounds, HitboxBehavior behavior, std::optional<GlobalElementId> element);
    void record_element(GlobalElementId id, ElementId const& element_id, Bounds bounds, std::optional<HitboxId> hitbox,
        std::optional<FocusId> focus = {});
    // The window redraws when the element's hover changes.
    void watch_hover(GlobalElementId id) { m_next.hover_watch.insert(id); }

    // Paint.
    void on_mouse_event(MouseListener listener) { m_next.mouse_listeners.push_back(std::move(listener)); }
    template<class E, class F> void on_mouse(F listener);
    void set_cursor_style(Cursor cursor, HitboxId hitbox) { m_next.cursors.push_back({ hitbox, cursor }); }
    // The pointer shape over the whole window for this frame (a drag under way, say).
    void set_window_cursor(Cursor cursor) { m_next.window_cursor = cursor; }
    void insert_window_control(WindowControl control, HitboxId hitbox)
    {
        m_next.window_controls.push_back({ hitbox, control });
    }
    DispatchTree& dispatch_tree() { return m_keyboard.next_frame(); }

    // Overlays (window_overlay.cpp). From prepaint: the element, already laid out in place, is
    // prepainted and painted after the tree, above it, by priority (see gui/element/deferred.h).
    // The number names it for place_deferred.
    size_t defer_draw(AnyElement element, int priority);
    // From the deferred element's paint: its element is painted with the opacity in effect here,
    // and its keys travel through the element painted around it.
    void place_deferred(size_t entry);
    // From prepaint: the element on the hitbox shows a tooltip built by `builder` after the
    // pointer rests on it; the topmost such element under the pointer counts.
    void set_tooltip(HitboxId hitbox, GlobalElementId element, TooltipBuilder builder);

    void paint_quad(Quad quad);
    void paint_shadows(Bounds bounds, Corners<float> radii, std::span<BoxShadow const> shadows);
    // Paints a shaped line with the left end of its baseline at `origin`, in its runs' colours.
    void paint_line(std::shared_ptr<ShapedLine const> const& line, Point origin, float decoration_thickness);
    void paint_decoration(Bounds bounds, Hsla color);
    // A one-colour vector icon in `color`.
    void paint_icon(Icon icon);
    void paint_image(Image image);

private:
    struct StateKey {
        GlobalElementId id;
        void const* type;
        friend bool operator==(StateKey const&, StateKey const&) = default;
    };
    struct StateKeyHash {
        size_t operator()(StateKey const& key) const noexcept
        {
            return std::hash<GlobalElementId>()(key.id) ^ std::hash<void const*>()(key.type);
        }
    };
    struct TooltipRequest {
        HitboxId hitbox;
        GlobalElementId element;
        // Behind a pointer: the function type names Window, which is incomplete here.
        std::unique_ptr<TooltipBuilder> builder;
    };
    struct DeferredDraw {
        AnyElement element;
        int priority = 0;
        Point offset;
        std::vector<GlobalElementId> id_stack;
        TextStyle text_style;
        float opacity = 1;
        std::optional<DispatchTree::NodeId> dispatch_parent;
    };
    struct ActiveTooltip {
        // The element the pointer rests on, from the time it came there.
        std::optional<GlobalElementId> owner;
        // The delay has passed.
        bool due = false;
        AnyView view;
        // Where the pointer was when the tooltip appeared.
        Point pointer;
        Task<void> delay;
    };
    struct Frame {
        std::vector<Hitbox> hitboxes;
        std::vector<MouseListener> mouse_listeners;
        std::vector<std::pair<HitboxId, Cursor>> cursors;
        std::optional<Cursor> window_cursor;
        std::vector<std::pair<HitboxId, WindowControl>> window_controls;
        std::unordered_map<GlobalElementId, ElementRecord> elements;
        std::unordered_map<StateKey, std::shared_ptr<void>, StateKeyHash> states;
        std::unordered_set<GlobalElementId> hover_watch;
        std::vector<std::pair<HitboxId, std::type_index>> drop_targets;
        std::vector<TooltipRequest> tooltips;
        std::optional<InputTarget> input;
        Scene scene;

        void clear();
    };
    struct Group {
        SharedString name;
        GlobalElementId element;
    };

    template<class S> static void const* state_type()
    {
        static char const tag = 0;
        return &tag;
    }
    std::shared_ptr<void>* find_state(StateKey const& key);
    void update_hover();
    void prepaint_overlays(App& app);
    void paint_overlays(App& app);
    void prepaint_tooltip(App& app);
    // After each mouse event: starts, keeps or hides the tooltip.
    void update_tooltip(MouseEvent const& event);
    std::optional<GlobalElementId> tooltip_under_pointer() const;
    void hide_tooltip();
    std::vector<HitboxId> hit_test_frame(Frame const& frame, Point position) const;
    Keymap const& keymap() const;
    // Drags: the view painted over the frame; the drag following the pointer before the mouse
    // listeners see an event and ending after them; Escape ending it; files from other programs.
    void paint_drag_view(App& app);
    void follow_drag(MouseEvent const& event);
    void finish_drag(MouseEvent const& event);
    bool cancel_drag_on_key(KeyDownEvent const& event);
    bool dispatch_file_drop(FileDropEvent const& event);

    App& m_app;
    WindowId m_id;
    WindowOptions m_options;
    // Behind a pointer: the function type names Window, which is incomplete here.
    std::unique_ptr<RootBuilder> m_root;
    Renderer* m_renderer;
    LineCache m_line_cache;
    ElementArena m_arena;
    LayoutEngine m_layout;
    Keyboard m_keyboard;

    Frame m_rendered;
    Frame m_next;
    bool m_drawing = false;
    uint64_t m_frame_count = 0;
    uint64_t m_last_hitbox = 0;
    FrameTimings m_timings;

    std::vector<GlobalElementId> m_id_stack { GlobalElementId::root() };
    std::vector<ContentMask> m_mask_stack;
    std::vector<TextStyle> m_text_styles { TextStyle {} };
    std::vector<Group> m_groups;
    Point m_element_offset;
    // The product of the opacities in effect, and the layer that paint goes into.
    float m_opacity = 1;
    LayerId m_layer = frame_layer;

    Point m_mouse_position;
    bool m_mouse_inside = false;
    std::vector<HitboxId> m_mouse_hits;
    std::unordered_set<GlobalElementId> m_hovered_elements;
    bool m_propagate = true;
    bool m_default_prevented = false;
    bool m_last_mouse_taken = false;

    std::shared_ptr<ActiveDrag> m_drag;
    Size m_drag_threshold = g_default_drag_threshold;
    std::vector<DeferredDraw> m_deferred;
    // Entries of m_deferred in the order they are drawn.
    std::vector<size_t> m_deferred_order;
    ActiveTooltip m_tooltip;
    // The element pressed while its tooltip could show: no tooltip until the pointer leaves it.
    std::optional<GlobalElementId> m_tooltip_pressed;
    AnyElement m_tooltip_element;

    bool m_reduced_motion = false;
    std::vector<WeakFocusHandle> m_lost_focus_path;
    WindowHost* m_host = nullptr;
    bool m_remove_requested = false;
    detail::WindowServiceState m_services;
    // Marks the window dirty when the next animation frame is due; cancelled with the window.
    Task<void> m_animation_frame;
    std::shared_ptr<WindowA11y> m_a11y;
};

// ---- Templates

// A view entity as a window's root: its render(Window&, Context<V>&) builds each frame.
template<class V> RootBuilder view_root(Entity<V> view)
{
    return [view = std::move(view)](Window& window, App& app) -> AnyElement {
        return view.update(
            app, [&](V& state, Context<V>& cx) -> AnyElement { return into_any_element(state.render(window, cx)); });
    };
}

template<class F> decltype(auto) Window::with_global_id(std::optional<GlobalElementId> id, F&& f)
{
    if (!id)
        return std::forward<F>(f)();
    m_id_stack.push_back(*id);
    struct Pop {
        Window& w;
        ~Pop() { w.m_id_stack.pop_back(); }
    } pop { *this };
    return std::forward<F>(f)();
}

template<class S> std::shared_ptr<S> Window::element_state(GlobalElementId id)
{
    StateKey const key { id, state_type<S>() };
    if (auto* state = find_state(key))
        return std::static_pointer_cast<S>(*state);
    auto state = std::make_shared<S>();
    m_next.states.emplace(key, state);
    return state;
}

template<class F> decltype(auto) Window::with_element_offset(Point delta, F&& f)
{
    Point const previous = m_element_offset;
    m_element_offset = previous + delta;
    struct Restore {
        Window& w;
        Point p;
        ~Restore() { w.m_element_offset = p; }
    } restore { *this, previous };
    return std::forward<F>(f)();
}

template<class F> decltype(auto) Window::with_content_mask(std::optional<ContentMask> clip, F&& f)
{
    if (!clip)
        return std::forward<F>(f)();
    m_mask_stack.push_back(m_mask_stack.back().intersect(*clip));
    struct Pop {
        Window& w;
        ~Pop() { w.m_mask_stack.pop_back(); }
    } pop { *this };
    return std::forward<F>(f)();
}

template<class F> decltype(auto) Window::with_text_style(TextStyleRefinement const& refinement, F&& f)
{
    if (refinement.empty())
        return std::forward<F>(f)();
    TextStyle style = m_text_styles.back();
    style.refine(refinement);
    m_text_styles.push_back(std::move(style));
    struct Pop {
        Window& w;
        ~Pop() { w.m_text_styles.pop_back(); }
    } pop { *this };
    return std::forward<F>(f)();
}

template<class F> decltype(auto) Window::with_opacity(float opacity, F&& f)
{
    float const previous = m_opacity;
    LayerId const previous_layer = m_layer;
    m_opacity = previous * opacity;
    if (opacity < 1 && m_opacity > 0)
        m_layer = m_next.scene.push_layer(opacity, m_layer);
    struct Restore {
        Window& w;
        float o;
        LayerId l;
        ~Restore()
        {
            w.m_opacity = o;
            w.m_layer = l;
        }
    } restore { *this, previous, previous_layer };
    return std::forward<F>(f)();
}

template<class E, class F> void Window::on_mouse(F listener)
{
    on_mouse_event([listener = std::move(listener)](
                       MouseEvent const& event, DispatchPhase phase, Window& window, App& app) mutable {
        if (auto const* typed = std::get_if<E>(&event))
            listener(*typed, phase, window, app);
    });
}

} // namespace vumo::gui
