#pragma once

// The accessibility tree of one frame: a node for the window and one for each element that
// describes itself, nested as the elements are. A node's id comes from its element's global id, so
// the same element keeps its node from frame to frame; comparing one frame's tree with the last
// one's gives the events clients are told about (diff_a11y_trees).

#include "gui/a11y/a11y.h"
#include "gui/element/element_id.h"
#include "gui/element/scroll_handle.h"
#include "gui/input/focus.h"
#include "gui/layout/geometry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace vumo::gui {

using A11yNodeId = uint64_t;

struct A11yNode {
    A11yNodeId id = 0;
    // 0 for the window's own node.
    A11yNodeId parent = 0;
    std::vector<A11yNodeId> children;
    A11y data;
    // The text of the element's content, the name of a node that was given none.
    std::string content_text;
    // In the window's client area, logical pixels.
    Bounds bounds;

    // What clients can ask of the element: its click, taking the focus, and scrolling the
    // innermost scrolling element around it to show it. Not compared between frames.
    std::function<void()> default_action;
    std::optional<WeakFocusHandle> focus;
    std::optional<ScrollHandle> scroller;

    // The name clients read: the given one, else the text of the content.
    std::string_view name() const { return data.name ? data.name->view() : std::string_view(content_text); }
};

class A11yTree {
public:
    A11yNodeId root_id() const { return m_root; }
    bool empty() const { return m_nodes.empty(); }
    A11yNode const* find(A11yNodeId id) const;
    A11yNode const& root() const { return m_nodes.at(m_root); }
    size_t size() const { return m_nodes.size(); }
    std::unordered_map<A11yNodeId, A11yNode> const& nodes() const { return m_nodes; }

    // The node holding the keyboard focus, or the item it names as its active descendant.
    std::optional<A11yNodeId> focused() const { return m_focused; }
    // The deepest node whose bounds hold the point; later siblings lie on top.
    A11yNodeId node_at(Point position) const;
    // The first node with this name, depth first: for tests and tools.
    A11yNode const* find_by_name(std::string_view name) const;

private:
    friend class A11yTreeBuilder;
    A11yNodeId m_root = 0;
    std::unordered_map<A11yNodeId, A11yNode> m_nodes;
    std::optional<A11yNodeId> m_focused;
};

// Builds a frame's tree while the elements paint: an element that describes itself opens a node,
// paints its children, and closes it.
class A11yTreeBuilder {
public:
    A11yTreeBuilder(A11yNodeId root_id, Bounds viewport, SharedString window_name);

    // Opens a node for an element (with its global id, when it has one) under the current one.
    A11yNodeId push(std::optional<GlobalElementId> element, A11y data, Bounds bounds);
    void pop();
    // A node without children under the current one, with an id of the caller's (the text run of
    // a text input).
    A11yNode& add_leaf(A11yNodeId id, A11y data, Bounds bounds);
    // The node open now, or the window's.
    A11yNode& current();
    bool in_element() const { return m_stack.size() > 1; }

    // Text painted inside the current node, for a name the node was not given.
    void add_text(std::string_view text);
    // The element's keyboard focus; `focused` when it holds the window's.
    void set_focus(WeakFocusHandle handle, bool focused);
    void set_default_action(std::function<void()> action);
    // The innermost scrolling element around what is painted now.
    void push_scroller(ScrollHandle const& handle) { m_scrollers.push_back(handle); }
    void pop_scroller() { m_scrollers.pop_back(); }

    // Rows of a list: the next node opened directly inside becomes item `position` (from 1) of
    // `count`; a row that opens none gets a plain list item node of its own at end_item().
    void begin_item(A11yNodeId id, uint64_t position, uint64_t count);
    void end_item(Bounds bounds);

    A11yTree finish() &&;

private:
    struct PendingItem {
        A11yNodeId id;
        uint64_t position;
        uint64_t count;
        size_t depth;
        bool taken = false;
        std::string text;
    };
    A11yNode& insert(A11yNodeId id, A11y data, Bounds bounds);

    A11yTree m_tree;
    std::vector<A11yNodeId> m_stack;
    std::vector<ScrollHandle> m_scrollers;
    // Anonymous children numbered per parent, so their ids hold while the structure does.
    std::unordered_map<A11yNodeId, uint64_t> m_anonymous;
    std::optional<PendingItem> m_item;
    std::optional<A11yNodeId> m_keyboard_focus;
    std::optional<A11yNodeId> m_active_descendant;
};

// ---- Changes between frames

enum class A11yProperty : uint8_t {
    Name,
    Description,
    Value,
    Toggled,
    Selected,
    Expanded,
    Disabled,
};

using A11yValue = std::variant<std::monostate, SharedString, bool, Toggled>;

struct A11yFocusEvent {
    A11yNodeId node = 0;
    friend bool operator==(A11yFocusEvent const&, A11yFocusEvent const&) = default;
};
struct A11yPropertyEvent {
    A11yNodeId node = 0;
    A11yProperty property = A11yProperty::Name;
    A11yValue old_value;
    A11yValue new_value;
    friend bool operator==(A11yPropertyEvent const&, A11yPropertyEvent const&) = default;
};
// The node's children changed: added, removed or reordered.
struct A11yStructureEvent {
    A11yNodeId node = 0;
    friend bool operator==(A11yStructureEvent const&, A11yStructureEvent const&) = default;
};
// A live region's text changed; `text` is what to announce.
struct A11yLiveRegionEvent {
    A11yNodeId node = 0;
    SharedString text;
    Live live = Live::Polite;
    friend bool operator==(A11yLiveRegionEvent const&, A11yLiveRegionEvent const&) = default;
};

using A11yEvent = std::variant<A11yFocusEvent, A11yPropertyEvent, A11yStructureEvent, A11yLiveRegionEvent>;

// The events that take clients from `before` to `after`: structure first, then properties and
// live regions, the focus last.
std::vector<A11yEvent> diff_a11y_trees(A11yTree const& before, A11yTree const& after);

std::string describe(A11yEvent const& event);

} // namespace vumo::gui
