// What a window draws over its tree: deferred elements by priority, then the tooltip; and when a
// tooltip shows and hides.

#include "gui/window/window.h"

#include <algorithm>

namespace vumo::gui {
namespace {

// Where a tooltip of `size` goes: its top left one pixel below the pointer; moved left to stay
// inside the window, and above the pointer when there is no room below it.
Bounds tooltip_box(Point pointer, Size size, Size viewport)
{
    Point origin { pointer.x, pointer.y + 1 };
    if (origin.x + size.width > viewport.width)
        origin.x = std::max(0.0f, viewport.width - size.width);
    if (origin.y + size.height > viewport.height)
        origin.y = std::max(0.0f, pointer.y - size.height);
    return { origin, size };
}

} // namespace

size_t Window::defer_draw(AnyElement element, int priority)
{
    m_deferred.push_back({ element, priority, m_element_offset, m_id_stack, text_style(), 1, std::nullopt });
    return m_deferred.size() - 1;
}

void Window::place_deferred(size_t entry)
{
    if (entry >= m_deferred.size())
        return;
    m_deferred[entry].opacity = m_opacity;
    m_deferred[entry].dispatch_parent = dispatch_tree().innermost();
}

void Window::set_tooltip(HitboxId hitbox, GlobalElementId element, TooltipBuilder builder)
{
    m_next.tooltips.push_back({ hitbox, element, std::make_unique<TooltipBuilder>(std::move(builder)) });
}

void Window::prepaint_overlays(App& app)
{
    // Each round draws what the last one deferred: those deferred inside deferred elements lie
    // above them.
    size_t begin = 0;
    while (begin < m_deferred.size()) {
        size_t const end = m_deferred.size();
        size_t const first = m_deferred_order.size();
        for (size_t i = begin; i < end; ++i)
            m_deferred_order.push_back(i);
        std::stable_sort(m_deferred_order.begin() + static_cast<std::ptrdiff_t>(first), m_deferred_order.end(),
            [&](size_t a, size_t b) { return m_deferred[a].priority < m_deferred[b].priority; });
        for (size_t k = first; k < m_deferred_order.size(); ++k) {
            size_t const i = m_deferred_order[k];
            // Prepaint may defer more, which moves the entries.
            AnyElement element = m_deferred[i].element;
            std::vector<GlobalElementId> ids = m_deferred[i].id_stack;
            std::swap(m_id_stack, ids);
            m_text_styles.push_back(m_deferred[i].text_style);
            with_element_offset(m_deferred[i].offset - m_element_offset, [&] { element.prepaint(*this, app); });
            m_text_styles.pop_back();
            std::swap(m_id_stack, ids);
            m_deferred[i].element = element;
        }
        begin = end;
    }
    prepaint_tooltip(app);
}

void Window::paint_overlays(App& app)
{
    for (size_t const i : m_deferred_order) {
        // Painting defers nothing more, so the entry stays where it is.
        DeferredDraw const& entry = m_deferred[i];
        AnyElement element = entry.element;
        std::vector<GlobalElementId> ids = entry.id_stack;
        std::swap(m_id_stack, ids);
        m_text_styles.push_back(entry.text_style);
        if (entry.dispatch_parent)
            dispatch_tree().reopen(*entry.dispatch_parent);
        // The element takes the opacity its place in the tree had, as a group of its own.
        with_opacity(entry.opacity, [&] { element.paint(*this, app); });
        if (entry.dispatch_parent)
            dispatch_tree().pop_node();
        m_text_styles.pop_back();
        std::swap(m_id_stack, ids);
    }
    if (m_tooltip_element)
        with_global_id(
            GlobalElementId::root().child(ElementId("tooltip")), [&] { m_tooltip_element.paint(*this, app); });
}

void Window::prepaint_tooltip(App& app)
{
    if (!m_tooltip.owner || !m_tooltip.due)
        return;
    auto const request = std::find_if(m_next.tooltips.rbegin(), m_next.tooltips.rend(),
        [&](TooltipRequest const& r) { return r.element == *m_tooltip.owner; });
    if (request == m_next.tooltips.rend()) {
        // Its element is no longer drawn.
        hide_tooltip();
        return;
    }
    if (!m_tooltip.view) {
        m_tooltip.pointer = m_mouse_position;
        m_tooltip.view = (*request->builder)(*this, app);
        if (!m_tooltip.view) {
            m_tooltip.due = false;
            return;
        }
    }
    with_global_id(GlobalElementId::root().child(ElementId("tooltip")), [&] {
        AnyElement element = m_tooltip.view.into_element();
        LayoutId const layout = element.request_layout(*this, app);
        float const scale = m_options.scale_factor;
        m_layout.compute(layout, { AvailableSpace::max_content(), AvailableSpace::max_content() }, {}, scale);
        Bounds const box = tooltip_box(m_tooltip.pointer, m_layout.bounds(layout).size, m_options.viewport);
        Point const origin { snap_to_device(box.left(), scale), snap_to_device(box.top(), scale) };
        with_element_offset(origin - m_element_offset, [&] { element.prepaint(*this, app); });
        m_tooltip_element = element;
    });
}

std::optional<GlobalElementId> Window::tooltip_under_pointer() const
{
    for (auto it = m_rendered.tooltips.rbegin(); it != m_rendered.tooltips.rend(); ++it)
        if (is_hitbox_hovered(it->hitbox))
            return it->element;
    return std::nullopt;
}

void Window::hide_tooltip()
{
    if (m_tooltip.view)
        refresh();
    m_tooltip = {};
}

void Window::update_tooltip(MouseEvent const& event)
{
    auto const under = tooltip_under_pointer();
    if (m_tooltip_pressed && m_tooltip_pressed != under)
        m_tooltip_pressed.reset();
    if (std::holds_alternative<MouseDownEvent>(event)) {
        hide_tooltip();
        m_tooltip_pressed = under;
        return;
    }
    if (std::holds_alternative<ScrollWheelEvent>(event) || std::holds_alternative<MouseExitedEvent>(event)) {
        hide_tooltip();
        return;
    }
    if (under == m_tooltip.owner)
        return;
    hide_tooltip();
    if (!under || under == m_tooltip_pressed)
        return;
    m_tooltip.owner = under;
    m_tooltip.delay = m_app.spawn([this](AsyncApp) -> Task<void> {
        auto wait = timer(g_tooltip_delay);
        co_await wait;
        m_tooltip.due = true;
        refresh();
    });
}

} // namespace vumo::gui
