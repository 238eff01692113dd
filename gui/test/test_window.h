#pragma once

// A headless window for tests: exact text metrics, a recording renderer, and input made up the
// way the platform delivers it. Every simulated event goes through Window::dispatch_input, as the
// Win32 window's messages do; after each one the window settles as the message loop would let it:
// posted work and effects run, then dirty frames are drawn.
//
// Elements are looked up in the frame on screen by a chain of ids, outermost first, as the ids
// are written: find("tab-strip", "tab#3") is the element "tab#3" somewhere inside the element
// "tab-strip". A chain that matches no element, or more than one, is an error.

#include "gui/scene/renderer.h"
#include "gui/test/test_app.h"
#include "gui/text/fixed_text_system.h"
#include "gui/window/window.h"
#include "platform/error.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vumo::gui::test {

class TestWindow {
public:
    TestWindow(TestApp& app, RootBuilder root, WindowOptions options = {});
    TestWindow(TestWindow const&) = delete;
    TestWindow& operator=(TestWindow const&) = delete;

    Window& window() { return *m_window; }
    RecordingRenderer const& renderer() const { return m_renderer; }
    FixedTextSystem& text_system() { return m_text_system; }

    // Runs posted work, tasks and effects, then draws while the window is dirty.
    void settle();

    template<class... Ids> Result<ElementRecord> find(Ids const&... ids) const
    {
        std::string_view const chain[] = { ids... };
        return find_chain(chain);
    }
    Result<ElementRecord> find_chain(std::span<std::string_view const> chain) const;
    // Under the pointer, as of the last hit test (with nothing on top that occludes it).
    template<class... Ids> bool is_hovered(Ids const&... ids) const
    {
        std::string_view const chain[] = { ids... };
        return is_hovered_chain(chain);
    }
    // The id of the element that holds the focus in the frame on screen, if it has one.
    std::optional<std::string> focused_id() const;

    // A left click at the element's centre. An error when the element is not found or when
    // something that takes pointer input lies on top of it there.
    template<class... Ids> Result<void> simulate_click(Ids const&... ids)
    {
        std::string_view const chain[] = { ids... };
        return simulate_click_chain(chain);
    }
    Result<void> simulate_click_chain(std::span<std::string_view const> chain);
    void simulate_click_at(Point position, Modifiers modifiers = {}, MouseButton button = MouseButton::Left);
    void simulate_mouse_move(Point position, Modifiers modifiers = {});
    // The left button pressed at `from`, moved to `to` in `steps` even moves and released there.
    void simulate_drag(Point from, Point to, int steps = 4, Modifiers modifiers = {});
    // Wheel input at the element's centre.
    template<class... Ids> Result<void> simulate_scroll(ScrollDelta delta, Ids const&... ids)
    {
        std::string_view const chain[] = { ids... };
        auto const record = VUMO_TRY(find_chain(chain));
        simulate_scroll_at(record.bounds.center(), delta);
        return {};
    }
    void simulate_scroll_at(Point position, ScrollDelta delta, Modifiers modifiers = {});
    // Presses and releases each keystroke of a sequence in turn ("ctrl-shift-p down enter"),
    // typing what a key types after its key goes down. An error when the text does not parse.
    Result<void> simulate_keystrokes(std::string_view keystrokes);
    // Text typed without keys, as an input method commits it.
    void simulate_text(std::string_view text);

    // Delivers one event and settles; what dispatch_input answered.
    bool send(PlatformInput const& input);

private:
    bool is_hovered_chain(std::span<std::string_view const> chain) const;

    TestApp& m_app;
    FixedTextSystem m_text_system;
    RecordingRenderer m_renderer;
    std::unique_ptr<Window> m_window;
};

} // namespace vumo::gui::test
