#include "gui/input/dispatch_tree.h"

#include "platform/panic.h"

#include <algorithm>
#include <tuple>

namespace vumo::gui {

void DispatchTree::clear()
{
    m_nodes.clear();
    m_stack.clear();
}

DispatchTree::NodeId DispatchTree::push_node()
{
    auto const id = static_cast<NodeId>(m_nodes.size());
    Node node;
    if (!m_stack.empty())
        node.parent = m_stack.back();
    m_nodes.push_back(std::move(node));
    m_stack.push_back(id);
    return id;
}

void DispatchTree::pop_node()
{
    VUMO_VERIFY(!m_stack.empty());
    m_stack.pop_back();
}

DispatchTree::NodeId DispatchTree::current() const
{
    VUMO_VERIFY(!m_stack.empty());
    return m_stack.back();
}

std::optional<DispatchTree::NodeId> DispatchTree::innermost() const
{
    if (m_stack.empty())
        return std::nullopt;
    return m_stack.back();
}

void DispatchTree::reopen(NodeId node)
{
    VUMO_VERIFY(node < m_nodes.size());
    m_stack.push_back(node);
}

DispatchTree::Node& DispatchTree::open() { return m_nodes[current()]; }

void DispatchTree::set_key_context(KeyContext context)
{
    Node& node = open();
    for (auto const& name : context.names())
        node.context.add(name);
}

void DispatchTree::set_focus(FocusHandle const& handle, std::optional<bool> tab_stop, std::optional<int> tab_index)
{
    Node& node = open();
    node.focus = handle.downgrade();
    node.tab_stop = tab_stop.value_or(handle.is_tab_stop());
    node.tab_index = tab_index.value_or(handle.get_tab_index());
}

void DispatchTree::on_action(ActionTypeId type, DispatchPhase phase, ActionListener listener)
{
    open().actions.push_back({ type, phase, std::move(listener) });
}

void DispatchTree::on_key_down(DispatchPhase phase, KeyDownListener listener)
{
    open().keys.push_back({ phase, std::move(listener) });
}

void DispatchTree::on_text_input(TextInputListener listener) { open().text.push_back(std::move(listener)); }

void DispatchTree::on_keyboard_click(KeyboardClickListener listener) { open().clicks.push_back(std::move(listener)); }

std::optional<DispatchTree::NodeId> DispatchTree::node_for(FocusId id) const
{
    // The last element painted with the handle wins, as it is the one on top.
    for (size_t i = m_nodes.size(); i-- > 0;) {
        if (m_nodes[i].focus && m_nodes[i].focus->id() == id)
            return static_cast<NodeId>(i);
    }
    return std::nullopt;
}

std::optional<WeakFocusHandle> DispatchTree::focus_of(NodeId node) const { return m_nodes.at(node).focus; }

std::vector<DispatchTree::NodeId> DispatchTree::path_to(NodeId node) const
{
    std::vector<NodeId> path;
    for (std::optional<NodeId> at = node; at; at = m_nodes.at(*at).parent)
        path.push_back(*at);
    std::ranges::reverse(path);
    return path;
}

std::vector<KeyContext> DispatchTree::context_path(std::span<NodeId const> path) const
{
    std::vector<KeyContext> contexts;
    for (NodeId id : path) {
        if (!m_nodes.at(id).context.empty())
            contexts.push_back(m_nodes[id].context);
    }
    return contexts;
}

bool DispatchTree::contains(NodeId outer, NodeId node) const
{
    for (std::optional<NodeId> at = node; at; at = m_nodes.at(*at).parent) {
        if (*at == outer)
            return true;
    }
    return false;
}

std::vector<DispatchTree::StopKey> DispatchTree::sorted_stops() const
{
    std::vector<StopKey> stops;
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes[i].focus && m_nodes[i].tab_stop && m_nodes[i].focus->is_alive())
            stops.emplace_back(m_nodes[i].tab_index, static_cast<NodeId>(i));
    }
    std::ranges::sort(stops);
    return stops;
}

std::vector<WeakFocusHandle> DispatchTree::tab_order() const
{
    std::vector<WeakFocusHandle> order;
    for (auto const& [index, node] : sorted_stops())
        order.push_back(*m_nodes[node].focus);
    return order;
}

std::optional<WeakFocusHandle> DispatchTree::next_stop(std::optional<NodeId> from, bool forward) const
{
    auto const stops = sorted_stops();
    if (stops.empty())
        return std::nullopt;
    auto const handle = [&](StopKey const& key) { return *m_nodes[std::get<1>(key)].focus; };
    if (!from)
        return handle(forward ? stops.front() : stops.back());
    // An element that is no stop sits in the order by its own tab index and paint position, so
    // the step from it lands on its neighbour there.
    StopKey const here { m_nodes.at(*from).tab_index, *from };
    if (forward) {
        auto const after = std::ranges::upper_bound(stops, here);
        return handle(after == stops.end() ? stops.front() : *after);
    }
    auto const before = std::ranges::lower_bound(stops, here);
    return handle(before == stops.begin() ? stops.back() : *std::prev(before));
}

bool DispatchTree::dispatch_action(std::span<NodeId const> path, Action const& action)
{
    ActionTypeId const type = action.type();
    for (NodeId id : path) {
        for (auto& entry : m_nodes.at(id).actions) {
            if (entry.type != type || entry.phase != DispatchPhase::Capture)
                continue;
            // Capture listeners look on; they end the travel only by stopping it.
            DispatchControl control(DispatchPhase::Capture, true);
            entry.listener(action, control);
            if (!control.propagating())
                return true;
        }
    }
    for (size_t i = path.size(); i-- > 0;) {
        for (auto& entry : m_nodes.at(path[i]).actions) {
            if (entry.type != type || entry.phase != DispatchPhase::Bubble)
                continue;
            DispatchControl control(DispatchPhase::Bubble, false);
            entry.listener(action, control);
            if (!control.propagating())
                return true;
        }
    }
    return false;
}

bool DispatchTree::dispatch_key_down(std::span<NodeId const> path, KeyDownEvent const& event)
{
    for (NodeId id : path) {
        for (auto& entry : m_nodes.at(id).keys) {
            if (entry.phase != DispatchPhase::Capture)
                continue;
            DispatchControl control(DispatchPhase::Capture, true);
            entry.listener(event, control);
            if (!control.propagating())
                return true;
        }
    }
    for (size_t i = path.size(); i-- > 0;) {
        for (auto& entry : m_nodes.at(path[i]).keys) {
            if (entry.phase != DispatchPhase::Bubble)
                continue;
            DispatchControl control(DispatchPhase::Bubble, true);
            entry.listener(event, control);
            if (!control.propagating())
                return true;
        }
    }
    return false;
}

bool DispatchTree::dispatch_text(std::span<NodeId const> path, std::string_view text)
{
    for (size_t i = path.size(); i-- > 0;) {
        auto& listeners = m_nodes.at(path[i]).text;
        if (!listeners.empty()) {
            listeners.back()(text);
            return true;
        }
    }
    return false;
}

bool DispatchTree::has_keyboard_click(NodeId node) const { return !m_nodes.at(node).clicks.empty(); }

void DispatchTree::keyboard_click(NodeId node)
{
    for (auto& listener : m_nodes.at(node).clicks)
        listener();
}

} // namespace vumo::gui
