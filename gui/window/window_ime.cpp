// Typed text and input-method events for the element that edits text.

#include "gui/window/window.h"
#include "gui/window/window_host.h"
#include "platform/utf.h"

namespace vumo::gui {

void Window::handle_input(FocusHandle const& focus, std::shared_ptr<InputHandler> handler, Bounds bounds)
{
    if (!handler)
        return;
    m_next.input = InputTarget { focus.id(), std::move(handler), bounds };
}

Window::InputTarget const* Window::focused_input() const
{
    auto const& target = m_rendered.input;
    // A focused element that was not drawn in the frame on screen has no live focus.
    if (!target || !m_keyboard.focused_node() || m_keyboard.focused() != target->focus)
        return nullptr;
    return &*target;
}

void Window::commit_composition()
{
    auto const* target = focused_input();
    if (!target)
        return;
    auto const handler = target->handler;
    bool const committed = m_app.update([&](App& app) {
        auto const marked = handler->marked_range(*this, app);
        if (!marked)
            return false;
        auto const text = handler->text_for_range(*marked, nullptr, *this, app);
        handler->replace_text(*marked, text.value_or(std::string()), *this, app);
        return true;
    });
    if (committed && m_host)
        m_host->cancel_composition();
}

bool Window::dispatch_ime(ImeEvent const& event)
{
    if (auto const* typed = std::get_if<ImeChar>(&event)) {
        if (!is_text_character(typed->character))
            return false;
        std::string text;
        append_utf8(text, typed->character);
        return dispatch_text(text);
    }
    return m_app.update([&](App& app) {
        auto const* target = focused_input();
        if (!target)
            return false;
        // Held: the handler may draw a frame, which replaces the target.
        auto const handler = target->handler;
        apply_ime_event(*handler, event, *this, app);
        return true;
    });
}

} // namespace vumo::gui
