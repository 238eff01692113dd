#include "gui/element/uniform_list.h"

#include <algorithm>
#include <cmath>

namespace vumo::gui {

UniformList::UniformList(ElementId id, size_t count, RenderRange render_range)
    : m_count(count)
    , m_render(std::move(render_range))
{
    m_interactivity.id = std::move(id);
    m_interactivity.base_style.overflow_y = Overflow::Scroll;
}

// Lays the first row out on its own: as wide as `width` (its natural width without one), as high
// as its content.
Size UniformList::measure_row(Window& window, App& app, std::optional<float> width)
{
    if (m_count == 0)
        return {};
    std::vector<AnyElement> rows = m_render(0, 1, window, app);
    if (rows.empty())
        return {};
    LayoutId const row = rows.front().request_layout(window, app);
    AvailableSpace const room = width ? AvailableSpace::definite(*width) : AvailableSpace::max_content();
    window.layout_engine().compute(row, { room, AvailableSpace::max_content() }, {}, window.scale_factor());
    return window.layout_engine().bounds(row).size;
}

LayoutId UniformList::request_layout(Window& window, App& app)
{
    Style const style = m_interactivity.request_layout(window);
    if (!style.height.is_auto()) {
        m_layout = window.request_layout(style, {});
        return m_layout;
    }
    // A list without a height is as high as all its rows. The width is not known yet: the row is
    // measured at its natural width, which gives its height unless that depends on the width.
    Size const row = m_interactivity.scoped(window,
        [&] { return window.with_text_style(style.text, [&] { return measure_row(window, app, std::nullopt); }); });
    float const height = row.height * static_cast<float>(m_count);
    m_layout = window.request_measured_layout(style, [row, height](KnownSize known, AvailableSize) {
        return Size { known.width.value_or(row.width), height };
    });
    return m_layout;
}

void UniformList::prepaint(Bounds bounds, Window& window, App& app)
{
    m_first = 0;
    m_rows.clear();
    if (m_interactivity.computed_style().display == Display::None)
        return;
    m_interactivity.scoped(window, [&] {
        m_interactivity.prepaint(bounds, window, app);
        Style const& style = m_interactivity.computed_style();
        float const rem = window.rem_size();
        Edges<float> const border = style.border_widths();
        Edges<float> const padding { style.padding_top.in_pixels(rem).resolve_or_zero(bounds.width()),
            style.padding_right.in_pixels(rem).resolve_or_zero(bounds.width()),
            style.padding_bottom.in_pixels(rem).resolve_or_zero(bounds.width()),
            style.padding_left.in_pixels(rem).resolve_or_zero(bounds.width()) };
        float const inner_width
            = std::max(0.0f, bounds.width() - border.left - border.right - padding.left - padding.right);
        float const view_height = std::max(0.0f, bounds.height() - border.top - border.bottom);

        Size const row = window.with_text_style(style.text, [&] { return measure_row(window, app, inner_width); });
        float const row_height = row.height;
        float const content_height = padding.top + row_height * static_cast<float>(m_count) + padding.bottom;

        if (ScrollHandle* handle = m_interactivity.scroll_handle()) {
            // A scroll to a row is resolved here: the list knows where each row lies.
            auto& state = handle->state();
            if (state.pending_item) {
                if (*state.pending_item < m_count) {
                    Bounds const item { { 0, padding.top + row_height * static_cast<float>(*state.pending_item) },
                        { inner_width, row_height } };
                    state.offset.y = reveal(state.offset, item, { inner_width, view_height }).y;
                }
                state.pending_item.reset();
            }
            m_interactivity.clamp_scroll(
                bounds, { bounds.width(), content_height + border.top + border.bottom }, {}, window);
        }
        Point const offset = m_interactivity.scroll_offset();

        m_first = 0;
        m_rows.clear();
        if (m_count > 0 && row_height > 0) {
            float const top = -offset.y - padding.top;
            auto const first_visible = static_cast<size_t>(std::max(0.0f, std::floor(top / row_height)));
            auto const end_visible = static_cast<size_t>(std::max(0.0f, std::ceil((top + view_height) / row_height)));
            size_t const first = first_visible > overscan ? first_visible - overscan : 0;
            size_t const end = std::min(m_count, end_visible + overscan);
            if (first < end) {
                m_first = first;
                m_rows = window.with_text_style(style.text, [&] { return m_render(first, end, window, app); });
            }
        }

        // Rows are laid out where they show, scroll offset included. Far down a long list a row's
        // place in the content is too large a number for a float to hold to the pixel, so it
        // meets the offset in double precision: rows stay flush however far the list scrolls.
        Bounds const own = window.layout_engine().bounds(m_layout);
        float const content_left = own.left() + border.left + padding.left + offset.x;
        double const content_top = static_cast<double>(own.top() + border.top + padding.top) + offset.y;
        window.with_text_style(style.text, [&] {
            for (size_t i = 0; i < m_rows.size(); ++i) {
                LayoutId const id = m_rows[i].request_layout(window, app);
                double const top = content_top + static_cast<double>(row_height) * static_cast<double>(m_first + i);
                Point const origin { content_left, static_cast<float>(top) };
                window.layout_engine().compute(id,
                    { AvailableSpace::definite(inner_width), AvailableSpace::definite(row_height) }, origin,
                    window.scale_factor());
            }
        });
        if (ScrollHandle* handle = m_interactivity.scroll_handle()) {
            handle->state().drawn_begin = m_first;
            handle->state().drawn_end = m_first + m_rows.size();
        }

        window.with_content_mask(m_interactivity.clip(bounds), [&] {
            window.with_text_style(style.text, [&] {
                for (auto& r : m_rows)
                    r.prepaint(window, app);
            });
        });
    });
}

void UniformList::paint(Bounds bounds, Window& window, App& app)
{
    // Each row is an item of the list to assistive technology, numbered in the whole list.
    if (!m_interactivity.a11y)
        m_interactivity.a11y = A11y { .role = Role::List };
    m_interactivity.set_a11y_items(m_first, m_count);
    m_interactivity.paint_with_children(bounds, window, app, m_rows);
}

} // namespace vumo::gui
