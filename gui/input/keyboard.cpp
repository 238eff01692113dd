#include "gui/input/keyboard.h"

#include <memory>
#include <utility>

namespace vumo::gui {

void Keyboard::begin_frame() { m_next.clear(); }

void Keyboard::end_frame()
{
    std::swap(m_rendered, m_next);
    m_next.clear();
}

void Keyboard::focus(FocusHandle const& handle)
{
    m_focused = handle.downgrade();
    m_has_focus = true;
}

void Keyboard::blur()
{
    m_focused = {};
    m_has_focus = false;
}

std::optional<FocusId> Keyboard::focused() const
{
    if (!m_has_focus || !m_focused.is_alive())
        return std::nullopt;
    return m_focused.id();
}

std::optional<DispatchTree::NodeId> Keyboard::focused_node() const
{
    auto const id = focused();
    if (!id)
        return std::nullopt;
    return m_rendered.node_for(*id);
}

std::optional<std::vector<WeakFocusHandle>> Keyboard::focus_lost_in_next_frame() const
{
    if (!m_has_focus)
        return std::nullopt;
    auto const id = m_focused.id();
    auto const drawn = m_rendered.node_for(id);
    if (!drawn || (m_focused.is_alive() && m_next.node_for(id)))
        return std::nullopt;
    std::vector<WeakFocusHandle> around;
    auto const path = m_rendered.path_to(*drawn);
    for (auto node = path.rbegin() + 1; node < path.rend(); ++node) {
        if (auto handle = m_rendered.focus_of(*node))
            around.push_back(*handle);
    }
    return around;
}

bool Keyboard::contains_focused(FocusHandle const& handle) const
{
    auto const focused = focused_node();
    auto const outer = m_rendered.node_for(handle.id());
    return focused && outer && m_rendered.contains(*outer, *focused);
}

bool Keyboard::step_focus(bool forward)
{
    auto const next = m_rendered.next_stop(focused_node(), forward);
    if (!next)
        return false;
    auto handle = next->upgrade();
    if (!handle)
        return false;
    focus(*handle);
    return true;
}

bool Keyboard::focus_next() { return step_focus(true); }

bool Keyboard::focus_prev() { return step_focus(false); }

std::vector<DispatchTree::NodeId> Keyboard::dispatch_path() const
{
    if (auto const node = focused_node())
        return m_rendered.path_to(*node);
    if (m_rendered.empty())
        return {};
    return { 0 };
}

bool Keyboard::key_down(Keymap const& keymap, KeyDownEvent const& event)
{
    m_focus_visible = true;
    m_swallow_text = false;
    auto const path = dispatch_path();
    auto const contexts = m_rendered.context_path(path);

    std::vector<Keystroke> typed = std::move(m_pending);
    m_pending.clear();
    typed.push_back(event.keystroke);
    KeyMatch match = keymap.match(typed, contexts);
    if (match.outcome == KeyMatch::Outcome::None && typed.size() > 1) {
        // The sequence broke off: the earlier keystrokes are dropped, the new one counts alone.
        typed.erase(typed.begin(), typed.end() - 1);
        match = keymap.match(typed, contexts);
    }

    bool taken = false;
    switch (match.outcome) {
    case KeyMatch::Outcome::Pending:
        m_pending = std::move(typed);
        taken = true;
        break;
    case KeyMatch::Outcome::Action: {
        // Dispatch copies: a listener may rebuild the keymap and free the bindings.
        std::vector<std::unique_ptr<Action>> actions;
        actions.push_back(match.binding->action->clone());
        for (KeyBinding const* fallback : match.fallbacks)
            actions.push_back(fallback->action->clone());
        for (auto const& action : actions) {
            taken = m_rendered.dispatch_action(path, *action);
            if (taken)
                break;
        }
        break;
    }
    case KeyMatch::Outcome::Input:
    case KeyMatch::Outcome::None:
        break;
    }

    if (!taken)
        taken = m_rendered.dispatch_key_down(path, event);

    if (!taken) {
        auto const& k = event.keystroke;
        auto const node = focused_node();
        if ((k.key == "enter" || k.key == "space") && !k.mods.any() && node && m_rendered.has_keyboard_click(*node)) {
            if (!event.is_held || !m_press || m_press->key != k.key)
                m_press = Press { *focused(), k.key };
            taken = true;
        }
    }

    m_swallow_text = taken;
    return taken;
}

void Keyboard::key_up(KeyUpEvent const& event)
{
    if (!m_press || m_press->key != event.keystroke.key)
        return;
    Press const press = *std::exchange(m_press, std::nullopt);
    auto const node = focused_node();
    if (event.keystroke.mods.any() || !node || *focused() != press.target)
        return;
    m_rendered.keyboard_click(*node);
}

namespace {

std::string without_controls(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        auto const byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F)
            continue;
        // U+0080..U+009F, the second block of control characters.
        if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

} // namespace

std::optional<std::string> Keyboard::typed_text(std::string_view text) const
{
    if (m_swallow_text)
        return std::nullopt;
    std::string typed = without_controls(text);
    if (typed.empty())
        return std::nullopt;
    return typed;
}

bool Keyboard::text_input(std::string_view text)
{
    auto const typed = typed_text(text);
    if (!typed)
        return false;
    return m_rendered.dispatch_text(dispatch_path(), *typed);
}

bool Keyboard::dispatch_action(Action const& action) { return m_rendered.dispatch_action(dispatch_path(), action); }

} // namespace vumo::gui
