#pragma once

// A window's side of accessibility: whether its frames build a node tree, the tree of the frame on
// screen, the events that tell clients what changed, and what clients ask of the nodes (a click,
// the focus, scrolling into view).
//
// Building the tree costs every frame, so a window builds it only while a client listens: the
// platform says so (UiaClientsAreListening on Windows), or a client asked the window for its
// tree not long ago. Tests switch building on with force_a11y_for_tests.
//
// Events go to the window's sink (the platform's, which raises them for clients) and to the
// process's event hook, which tests set to record them. UI thread only.

#include "gui/a11y/a11y_tree.h"
#include "gui/app/render_tracker.h"
#include "gui/forward.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vumo::gui {

class WindowA11y;

class A11yEventSink {
public:
    virtual ~A11yEventSink() = default;
    virtual void raise(WindowA11y& window, A11yEvent const& event) = 0;
};

using A11yEventHook = std::function<void(WindowId, A11yEvent const&)>;
// Every event of every window, after the window's sink had it. Tests record with it.
void set_a11y_event_hook(A11yEventHook hook);
// Trees are built whether a client listens or not.
void force_a11y_for_tests(bool on);

class WindowA11y {
public:
    // How long a client's request for the tree keeps building on without the platform saying that
    // clients listen.
    static constexpr std::chrono::seconds client_grace { 60 };

    explicit WindowA11y(Window& window);
    WindowA11y(WindowA11y const&) = delete;
    WindowA11y& operator=(WindowA11y const&) = delete;

    // Null once the window is gone: nodes handed to clients outlive it.
    Window* window() const { return m_window; }
    // The window is going: its nodes' actions hold its listeners, which go with it.
    void detach()
    {
        m_window = nullptr;
        m_builder.reset();
        m_tree = {};
    }

    bool active() const;
    void set_listening_query(std::function<bool()> query) { m_listening = std::move(query); }
    // A client asked for the window's tree: build it from the next frame on.
    void note_client_request();
    void set_sink(std::unique_ptr<A11yEventSink> sink) { m_sink = std::move(sink); }

    // For Window::draw: a builder while the frame builds a tree; at the end, the new tree and its
    // events.
    A11yTreeBuilder* builder() { return m_builder ? &*m_builder : nullptr; }
    void begin_frame(Bounds viewport, SharedString window_name);
    void end_frame();

    // The tree of the frame on screen: empty while no client listens.
    A11yTree const& tree() const { return m_tree; }

    // What clients ask; false when the node is gone or cannot do it.
    bool invoke(A11yNodeId node);
    bool focus(A11yNodeId node);
    bool scroll_into_view(A11yNodeId node);

private:
    Window* m_window;
    std::function<bool()> m_listening;
    std::optional<std::chrono::steady_clock::time_point> m_client_request;
    std::unique_ptr<A11yEventSink> m_sink;
    std::optional<A11yTreeBuilder> m_builder;
    A11yTree m_tree;
};

} // namespace vumo::gui
