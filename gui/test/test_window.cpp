#include "gui/test/test_window.h"

#include <fmt/format.h>

#include <algorithm>

namespace vumo::gui::test {

namespace {

std::string chain_text(std::span<std::string_view const> chain) { return fmt::format("{}", fmt::join(chain, " > ")); }

} // namespace

TestWindow::TestWindow(TestApp& app, RootBuilder root, WindowOptions options)
    : m_app(app)
    , m_window(std::make_unique<Window>(app, m_text_system, options, std::move(root), &m_renderer))
{
    settle();
}

void TestWindow::settle()
{
    m_app.run_until_parked();
    if (m_window->frame_count() == 0)
        m_window->draw();
    m_window->draw_until_clean();
}

bool TestWindow::send(PlatformInput const& input)
{
    bool const used = m_window->dispatch_input(input);
    settle();
    return used;
}

Result<ElementRecord> TestWindow::find_chain(std::span<std::string_view const> chain) const
{
    if (chain.empty())
        return Error::from_kind(ErrorKind::InvalidInput, "an empty chain of element ids");
    auto const& elements = m_window->elements();
    std::optional<ElementRecord> found;
    size_t matches = 0;
    for (auto const& [global, record] : elements) {
        if (record.id.to_string() != chain.back())
            continue;
        // The earlier ids, innermost first, each on an ancestor further out than the last.
        size_t wanted = chain.size() - 1;
        for (auto parent = elements.find(record.parent); wanted > 0 && parent != elements.end();
             parent = elements.find(parent->second.parent)) {
            if (parent->second.id.to_string() == chain[wanted - 1])
                --wanted;
        }
        if (wanted == 0) {
            found = record;
            ++matches;
        }
    }
    if (matches == 0)
        return Error::from_kind(ErrorKind::NotFound, fmt::format("no element is {}", chain_text(chain)));
    if (matches > 1)
        return Error::from_kind(
            ErrorKind::InvalidInput, fmt::format("{} elements are {}: name an outer one", matches, chain_text(chain)));
    return *found;
}

bool TestWindow::is_hovered_chain(std::span<std::string_view const> chain) const
{
    auto const record = find_chain(chain);
    if (!record)
        return false;
    if (record->hitbox)
        return m_window->is_hitbox_hovered(*record->hitbox);
    // Without a hitbox nothing can cover it: the pointer is over it when it is inside.
    return record->bounds.contains(m_window->mouse_position());
}

std::optional<std::string> TestWindow::focused_id() const
{
    auto const focused = m_window->keyboard().focused();
    if (!focused || !m_window->keyboard().focused_node())
        return std::nullopt;
    for (auto const& [global, record] : m_window->elements()) {
        if (record.focus == focused)
            return record.id.to_string();
    }
    return std::nullopt;
}

Result<void> TestWindow::simulate_click_chain(std::span<std::string_view const> chain)
{
    auto const record = VUMO_TRY(find_chain(chain));
    Point const center = record.bounds.center();
    if (record.hitbox) {
        auto const hits = m_window->hit_test(center);
        if (std::ranges::find(hits, *record.hitbox) == hits.end())
            return Error::from_kind(ErrorKind::InvalidInput,
                fmt::format("{} is covered at its centre ({}, {})", chain_text(chain), center.x, center.y));
    }
    simulate_click_at(center);
    return {};
}

void TestWindow::simulate_click_at(Point position, Modifiers modifiers, MouseButton button)
{
    simulate_mouse_move(position, modifiers);
    send(MouseDownEvent { button, position, modifiers, 1 });
    send(MouseUpEvent { button, position, modifiers, 1 });
}

void TestWindow::simulate_mouse_move(Point position, Modifiers modifiers)
{
    send(MouseMoveEvent { position, modifiers, std::nullopt });
}

void TestWindow::simulate_drag(Point from, Point to, int steps, Modifiers modifiers)
{
    simulate_mouse_move(from, modifiers);
    send(MouseDownEvent { MouseButton::Left, from, modifiers, 1 });
    for (int i = 1; i <= steps; ++i) {
        float const t = static_cast<float>(i) / static_cast<float>(steps);
        send(
            MouseMoveEvent { from + Point { (to.x - from.x) * t, (to.y - from.y) * t }, modifiers, MouseButton::Left });
    }
    send(MouseUpEvent { MouseButton::Left, to, modifiers, 1 });
}

void TestWindow::simulate_scroll_at(Point position, ScrollDelta delta, Modifiers modifiers)
{
    simulate_mouse_move(position, modifiers);
    send(ScrollWheelEvent { position, modifiers, delta });
}

Result<void> TestWindow::simulate_keystrokes(std::string_view keystrokes)
{
    auto const keys = VUMO_TRY(parse_keystrokes(keystrokes));
    for (auto const& key : keys) {
        send(KeyDownEvent { key, false });
        if (key.key_char)
            send(TextInputEvent { *key.key_char });
        send(KeyUpEvent { key });
    }
    return {};
}

void TestWindow::simulate_text(std::string_view text) { send(TextInputEvent { std::string(text) }); }

} // namespace vumo::gui::test
