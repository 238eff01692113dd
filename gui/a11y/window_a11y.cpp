#include "gui/a11y/window_a11y.h"

#include "gui/window/window.h"

namespace vumo::gui {
namespace {

A11yEventHook& event_hook()
{
    static A11yEventHook hook;
    return hook;
}

bool g_forced = false;

} // namespace

void set_a11y_event_hook(A11yEventHook hook) { event_hook() = std::move(hook); }
void force_a11y_for_tests(bool on) { g_forced = on; }

WindowA11y::WindowA11y(Window& window)
    : m_window(&window)
{
}

bool WindowA11y::active() const
{
    if (g_forced)
        return true;
    if (m_listening && m_listening())
        return true;
    return m_client_request && std::chrono::steady_clock::now() - *m_client_request < client_grace;
}

void WindowA11y::note_client_request()
{
    bool const was_active = active();
    m_client_request = std::chrono::steady_clock::now();
    // The tree the client gets is the next frame's.
    if (!was_active && m_window)
        m_window->refresh();
}

void WindowA11y::begin_frame(Bounds viewport, SharedString window_name)
{
    m_builder.reset();
    bool const on = active();
    set_a11y_client_active(on);
    if (on)
        m_builder.emplace(GlobalElementId::root().value, viewport, std::move(window_name));
}

void WindowA11y::end_frame()
{
    set_a11y_client_active(false);
    if (!m_builder) {
        m_tree = {};
        return;
    }
    A11yTree tree = std::move(*m_builder).finish();
    m_builder.reset();
    // The first tree after a quiet spell is news to nobody: clients ask for it.
    std::vector<A11yEvent> events;
    if (!m_tree.empty())
        events = diff_a11y_trees(m_tree, tree);
    m_tree = std::move(tree);
    WindowId const id = m_window ? m_window->id() : WindowId {};
    for (auto const& event : events) {
        if (m_sink)
            m_sink->raise(*this, event);
        if (event_hook())
            event_hook()(id, event);
    }
}

bool WindowA11y::invoke(A11yNodeId id)
{
    A11yNode const* node = m_tree.find(id);
    if (!m_window || !node || !node->default_action || node->data.disabled)
        return false;
    // The listener may draw a frame, which replaces the node.
    std::function<void()> action = node->default_action;
    m_window->app().update([&](App&) { action(); });
    return true;
}

bool WindowA11y::focus(A11yNodeId id)
{
    A11yNode const* node = m_tree.find(id);
    if (!m_window || !node || !node->focus || node->data.disabled)
        return false;
    auto handle = node->focus->upgrade();
    if (!handle)
        return false;
    m_window->app().update([&](App&) { m_window->focus(*handle); });
    return true;
}

bool WindowA11y::scroll_into_view(A11yNodeId id)
{
    A11yNode const* node = m_tree.find(id);
    if (!m_window || !node)
        return false;
    if (!node->scroller)
        return true; // nothing scrolls it: it shows where it is
    ScrollHandle const& handle = *node->scroller;
    Bounds const viewport = handle.viewport();
    Point const offset = handle.offset();
    // The node's place in the content, from its place in the window.
    Bounds const item { { node->bounds.left() - viewport.left() - offset.x,
                            node->bounds.top() - viewport.top() - offset.y },
        node->bounds.size };
    Point const wanted = reveal(offset, item, viewport.size);
    if (wanted != offset) {
        handle.set_offset(wanted);
        m_window->refresh();
    }
    return true;
}

} // namespace vumo::gui
