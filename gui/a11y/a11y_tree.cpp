#include "gui/a11y/a11y_tree.h"

#include "gui/app/fatal.h"

#include <fmt/core.h>

#include <functional>

namespace vumo::gui {
namespace {

uint64_t mix(uint64_t a, uint64_t b)
{
    // splitmix64 over the pair: ids of siblings must not collide with their parent's.
    uint64_t x = a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

A11yNodeId non_zero(A11yNodeId id) { return id == 0 ? 1 : id; }

// Controls and items read out their visible text when they were given no name; containers do
// not, or a pane would read out everything in it.
bool named_by_content(Role role)
{
    switch (role) {
    case Role::Button:
    case Role::Link:
    case Role::Switch:
    case Role::CheckBox:
    case Role::MenuItem:
    case Role::ListItem:
    case Role::ListBoxOption:
    case Role::Tab:
    case Role::Label:
        return true;
    default:
        return false;
    }
}

void append_text(std::string& to, std::string_view text)
{
    if (!to.empty())
        to += ' ';
    to += text;
}

} // namespace

A11yNode const* A11yTree::find(A11yNodeId id) const
{
    auto it = m_nodes.find(id);
    return it == m_nodes.end() ? nullptr : &it->second;
}

A11yNodeId A11yTree::node_at(Point position) const
{
    A11yNodeId at = m_root;
    for (;;) {
        A11yNode const& node = m_nodes.at(at);
        std::optional<A11yNodeId> deeper;
        for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) {
            if (m_nodes.at(*it).bounds.contains(position)) {
                deeper = *it;
                break;
            }
        }
        if (!deeper)
            return at;
        at = *deeper;
    }
}

A11yNode const* A11yTree::find_by_name(std::string_view name) const
{
    std::function<A11yNode const*(A11yNodeId)> walk = [&](A11yNodeId id) -> A11yNode const* {
        A11yNode const& node = m_nodes.at(id);
        if (node.name() == name && id != m_root)
            return &node;
        for (A11yNodeId child : node.children)
            if (auto const* found = walk(child))
                return found;
        return nullptr;
    };
    return m_nodes.empty() ? nullptr : walk(m_root);
}

A11yTreeBuilder::A11yTreeBuilder(A11yNodeId root_id, Bounds viewport, SharedString window_name)
{
    m_tree.m_root = non_zero(root_id);
    A11y data;
    data.name = std::move(window_name);
    A11yNode& root = m_tree.m_nodes[m_tree.m_root];
    root.id = m_tree.m_root;
    root.data = std::move(data);
    root.bounds = viewport;
    m_stack.push_back(m_tree.m_root);
}

A11yNode& A11yTreeBuilder::insert(A11yNodeId id, A11y data, Bounds bounds)
{
    A11yNodeId const parent = m_stack.back();
    // Two elements with one global id (a view drawn twice): the second gets a node of its own.
    while (m_tree.m_nodes.contains(id))
        id = non_zero(mix(id, parent));
    A11yNode& node = m_tree.m_nodes[id];
    node.id = id;
    node.parent = parent;
    node.data = std::move(data);
    node.bounds = bounds;
    if (!m_scrollers.empty())
        node.scroller = m_scrollers.back();
    m_tree.m_nodes.at(parent).children.push_back(id);
    if (node.data.active_descendant)
        m_active_descendant = id;
    return node;
}

A11yNodeId A11yTreeBuilder::push(std::optional<GlobalElementId> element, A11y data, Bounds bounds)
{
    A11yNodeId const parent = m_stack.back();
    A11yNodeId id;
    bool const item = m_item && !m_item->taken && m_item->depth == m_stack.size();
    if (element)
        id = non_zero(element->value);
    else if (item)
        id = m_item->id;
    else
        id = non_zero(mix(parent, ++m_anonymous[parent]));
    if (item) {
        // The row's own node stands for the list item.
        m_item->taken = true;
        if (data.role == Role::None || data.role == Role::Group)
            data.role = Role::ListItem;
        if (!data.pos_in_set)
            data.pos_in_set = m_item->position;
        if (!data.set_size)
            data.set_size = m_item->count;
    }
    A11yNode& node = insert(id, std::move(data), bounds);
    m_stack.push_back(node.id);
    return node.id;
}

void A11yTreeBuilder::pop()
{
    if (m_stack.size() <= 1)
        fatal("an accessibility node was closed that was never opened");
    m_stack.pop_back();
}

A11yNode& A11yTreeBuilder::add_leaf(A11yNodeId id, A11y data, Bounds bounds)
{
    return insert(non_zero(id), std::move(data), bounds);
}

A11yNode& A11yTreeBuilder::current() { return m_tree.m_nodes.at(m_stack.back()); }

void A11yTreeBuilder::add_text(std::string_view text)
{
    if (text.empty())
        return;
    // A list row that opened no node of its own: its item node comes at its end.
    if (m_item && !m_item->taken && m_item->depth == m_stack.size()) {
        append_text(m_item->text, text);
        return;
    }
    A11yNode& node = current();
    if (node.data.name || node.id == m_tree.m_root || !named_by_content(node.data.role))
        return;
    append_text(node.content_text, text);
}

void A11yTreeBuilder::set_focus(WeakFocusHandle handle, bool focused)
{
    A11yNode& node = current();
    node.focus = std::move(handle);
    if (focused)
        m_keyboard_focus = node.id;
}

void A11yTreeBuilder::set_default_action(std::function<void()> action) { current().default_action = std::move(action); }

void A11yTreeBuilder::begin_item(A11yNodeId id, uint64_t position, uint64_t count)
{
    m_item = PendingItem { non_zero(id), position, count, m_stack.size() };
}

void A11yTreeBuilder::end_item(Bounds bounds)
{
    if (!m_item)
        return;
    PendingItem item = std::move(*m_item);
    m_item.reset();
    if (item.taken)
        return;
    A11y data;
    data.role = Role::ListItem;
    data.pos_in_set = item.position;
    data.set_size = item.count;
    insert(item.id, std::move(data), bounds).content_text = std::move(item.text);
}

A11yTree A11yTreeBuilder::finish() &&
{
    // An item named as the active descendant speaks for the focused element it belongs to.
    if (m_active_descendant && m_keyboard_focus)
        m_tree.m_focused = m_active_descendant;
    else
        m_tree.m_focused = m_keyboard_focus;
    return std::move(m_tree);
}

// ---- Diff

namespace {

A11yValue text_value(std::optional<SharedString> const& text) { return text ? A11yValue(*text) : A11yValue(); }
A11yValue bool_value(std::optional<bool> value) { return value ? A11yValue(*value) : A11yValue(); }

void diff_properties(A11yNode const& before, A11yNode const& after, std::vector<A11yEvent>& events)
{
    auto changed = [&](A11yProperty property, A11yValue old_value, A11yValue new_value) {
        if (old_value != new_value)
            events.emplace_back(A11yPropertyEvent { after.id, property, std::move(old_value), std::move(new_value) });
    };
    changed(A11yProperty::Name, SharedString(before.name()), SharedString(after.name()));
    changed(A11yProperty::Description, text_value(before.data.description), text_value(after.data.description));
    changed(A11yProperty::Value, text_value(before.data.value), text_value(after.data.value));
    changed(A11yProperty::Toggled, before.data.toggled ? A11yValue(*before.data.toggled) : A11yValue(),
        after.data.toggled ? A11yValue(*after.data.toggled) : A11yValue());
    changed(A11yProperty::Selected, bool_value(before.data.selected), bool_value(after.data.selected));
    changed(A11yProperty::Expanded, bool_value(before.data.expanded), bool_value(after.data.expanded));
    changed(A11yProperty::Disabled, before.data.disabled, after.data.disabled);
}

// What a live region says: its value, else its name.
std::string_view announced(A11yNode const& node) { return node.data.value ? node.data.value->view() : node.name(); }

} // namespace

std::vector<A11yEvent> diff_a11y_trees(A11yTree const& before, A11yTree const& after)
{
    std::vector<A11yEvent> events;
    if (after.empty())
        return events;
    std::vector<A11yNodeId> structure;
    std::vector<A11yEvent> properties;
    for (auto const& [id, node] : after.nodes()) {
        A11yNode const* old = before.find(id);
        // A new node is reported by its parent's structure change, unless the parent is new too.
        if (!old) {
            if (node.data.live != Live::Off && !announced(node).empty())
                properties.emplace_back(A11yLiveRegionEvent { id, SharedString(announced(node)), node.data.live });
            continue;
        }
        if (old->children != node.children)
            structure.push_back(id);
        diff_properties(*old, node, properties);
        if (node.data.live != Live::Off && announced(*old) != announced(node) && !announced(node).empty())
            properties.emplace_back(A11yLiveRegionEvent { id, SharedString(announced(node)), node.data.live });
    }
    // A changed parent inside a new node is news to nobody: the new node's own parent reports it.
    std::erase_if(structure, [&](A11yNodeId changed) {
        for (A11yNodeId up = after.find(changed)->parent; up != 0;) {
            A11yNode const* node = after.find(up);
            if (!node)
                break;
            if (!before.find(up))
                return true;
            up = node->parent;
        }
        return false;
    });
    events.reserve(structure.size() + properties.size() + 1);
    for (A11yNodeId id : structure)
        events.emplace_back(A11yStructureEvent { id });
    for (auto& event : properties)
        events.push_back(std::move(event));
    if (after.focused() && after.focused() != before.focused())
        events.emplace_back(A11yFocusEvent { *after.focused() });
    return events;
}

std::string describe(A11yEvent const& event)
{
    struct Visitor {
        std::string operator()(A11yFocusEvent const& e) const { return fmt::format("focus {:x}", e.node); }
        std::string operator()(A11yPropertyEvent const& e) const
        {
            return fmt::format("property {} of {:x}", static_cast<int>(e.property), e.node);
        }
        std::string operator()(A11yStructureEvent const& e) const { return fmt::format("structure {:x}", e.node); }
        std::string operator()(A11yLiveRegionEvent const& e) const
        {
            return fmt::format("live region {:x}: {}", e.node, e.text.view());
        }
    };
    return std::visit(Visitor {}, event);
}

} // namespace vumo::gui
