#pragma once

// What one frame recorded for keyboard dispatch: a tree of the elements that declare a key
// context, track a focus handle or listen for actions, keys, text or keyboard clicks, in paint
// order. Views rebuild their elements every frame, and so this tree is rebuilt too; the window
// keeps the one of the frame on screen for dispatch while the next frame records its own.
//
// Listeners live for one frame. They get a DispatchControl to see the phase and to stop or pass
// on the event.

#include "gui/input/focus.h"
#include "gui/input/key_events.h"
#include "gui/keys/action.h"
#include "gui/keys/key_context.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <vector>

namespace vumo::gui {

enum class DispatchPhase : uint8_t {
    // From the window's root in to the focused element.
    Capture,
    // From the focused element out to the root.
    Bubble,
};

class DispatchControl {
public:
    explicit DispatchControl(DispatchPhase phase, bool propagate)
        : m_phase(phase)
        , m_propagate(propagate)
    {
    }

    DispatchPhase phase() const { return m_phase; }
    // Nobody after this listener sees the event.
    void stop_propagation() { m_propagate = false; }
    // The event goes on after this listener. An action listener in the bubble phase handles the
    // action and ends its travel unless it calls this.
    void propagate() { m_propagate = true; }
    bool propagating() const { return m_propagate; }

private:
    DispatchPhase m_phase;
    bool m_propagate;
};

using ActionListener = std::move_only_function<void(Action const&, DispatchControl&)>;
using KeyDownListener = std::move_only_function<void(KeyDownEvent const&, DispatchControl&)>;
using TextInputListener = std::move_only_function<void(std::string_view text)>;
using KeyboardClickListener = std::move_only_function<void()>;

class DispatchTree {
public:
    using NodeId = uint32_t;

    void clear();
    bool empty() const { return m_nodes.empty(); }

    // Opens the node of the element being painted, inside the node open now (the root when none
    // is), and closes it again.
    NodeId push_node();
    void pop_node();
    // The open node.
    NodeId current() const;
    // The open node, if one is.
    std::optional<NodeId> innermost() const;
    // Opens a node made before, to add nodes inside it after it was closed (an element drawn
    // after the tree, whose keys travel through the elements around its place); pop_node closes
    // it again.
    void reopen(NodeId node);

    void set_key_context(KeyContext context);
    // Tracks the handle on the open node: focusing the handle focuses this element. The tab
    // settings default to the handle's own.
    void set_focus(FocusHandle const& handle, std::optional<bool> tab_stop = {}, std::optional<int> tab_index = {});
    void on_action(ActionTypeId type, DispatchPhase phase, ActionListener listener);
    void on_key_down(DispatchPhase phase, KeyDownListener listener);
    void on_text_input(TextInputListener listener);
    void on_keyboard_click(KeyboardClickListener listener);

    std::optional<NodeId> node_for(FocusId id) const;
    std::optional<WeakFocusHandle> focus_of(NodeId node) const;
    // From the root in to `node`.
    std::vector<NodeId> path_to(NodeId node) const;
    std::vector<KeyContext> context_path(std::span<NodeId const> path) const;
    bool contains(NodeId outer, NodeId node) const;

    // The tab stops in the order Tab visits them: by tab index, then in paint order.
    std::vector<WeakFocusHandle> tab_order() const;
    // The stop after (or before) `from`, wrapping at the ends. From an element that is no stop,
    // the first stop painted after (before) it; from nowhere, the first (last) stop.
    std::optional<WeakFocusHandle> next_stop(std::optional<NodeId> from, bool forward) const;

    // Runs the listeners of the action along `path`: capture phase from the root in, then bubble
    // phase from the focused end out. True when a listener handled it.
    bool dispatch_action(std::span<NodeId const> path, Action const& action);
    // True when a listener stopped the event.
    bool dispatch_key_down(std::span<NodeId const> path, KeyDownEvent const& event);
    // The innermost text listener on the path; false when there is none.
    bool dispatch_text(std::span<NodeId const> path, std::string_view text);
    bool has_keyboard_click(NodeId node) const;
    void keyboard_click(NodeId node);

private:
    struct ActionEntry {
        ActionTypeId type;
        DispatchPhase phase;
        ActionListener listener;
    };
    struct KeyEntry {
        DispatchPhase phase;
        KeyDownListener listener;
    };
    struct Node {
        std::optional<NodeId> parent;
        KeyContext context;
        std::optional<WeakFocusHandle> focus;
        bool tab_stop = false;
        int tab_index = 0;
        std::vector<ActionEntry> actions;
        std::vector<KeyEntry> keys;
        std::vector<TextInputListener> text;
        std::vector<KeyboardClickListener> clicks;
    };

    Node& open();
    // Live tab stops as (tab index, paint position), sorted.
    using StopKey = std::tuple<int, NodeId>;
    std::vector<StopKey> sorted_stops() const;

    std::vector<Node> m_nodes;
    std::vector<NodeId> m_stack;
};

} // namespace vumo::gui
