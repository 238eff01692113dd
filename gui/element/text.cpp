#include "gui/element/text.h"

#include "gui/a11y/window_a11y.h"
#include "gui/window/window.h"

#include <algorithm>

namespace vumo::gui {

AnyElement text_element(SharedString s) { return AnyElement(Text(std::move(s))); }

LayoutId Text::request_layout(Window& window, App&)
{
    m_style = window.text_style();
    m_font_size = m_style.font_size_px(window.rem_size());
    m_line_height = m_style.line_height_px(window.rem_size());
    m_run = m_style.run(static_cast<uint32_t>(m_text.size()));
    m_line = window.text().shape(m_text.view(), m_font_size, { &m_run, 1 });
    Size const natural { m_line->width, m_line_height };
    // One line: as wide at its narrowest as at its widest.
    return window.request_measured_layout(Style {}, [natural](KnownSize known, AvailableSize) {
        return Size { known.width.value_or(natural.width), natural.height };
    });
}

void Text::prepaint(Bounds, Window&, App&) { }

void Text::paint(Bounds bounds, Window& window, App&)
{
    // The whole text names an element that was given no name, cut short on screen or not.
    if (A11yTreeBuilder* builder = window.a11y().builder())
        builder->add_text(m_text.view());
    m_painted = m_line;
    // A device pixel of slack: snapping the box to device pixels must not cut a line that fits.
    if (m_style.text_overflow == TextOverflow::Ellipsis && m_line->width > bounds.width() + 1 / window.scale_factor())
        m_painted = window.text().truncate(m_text.view(), m_font_size, { &m_run, 1 }, bounds.width());
    // The line's ascent and descent sit in the middle of its line height.
    float const leading = (m_line_height - (m_painted->ascent + m_painted->descent)) / 2;
    Point const origin { bounds.left(), bounds.top() + leading + m_painted->ascent };
    float const thickness = std::max(1.0f / window.scale_factor(), m_font_size / 16);
    window.paint_line(m_painted, origin, thickness);
}

} // namespace vumo::gui
