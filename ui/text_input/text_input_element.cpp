#include "ui/text_input/text_input_element.h"

#include "gui/a11y/window_a11y.h"
#include "gui/app/app.h"
#include "gui/element/style.h"
#include "gui/window/window.h"
#include "ui/text_input/text_input_ime.h"
#include "ui/theme/colors.h"
#include "ui/theme/theme.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vumo::ui {

namespace {

float caret_width() { return 1.5f * static_cast<float>(theme_state().ui_scale()) / 100.0f; }

} // namespace

float scroll_for_caret(float caret_x, float line_width, float field_width, float last_scroll, float caret_width)
{
    float avail = field_width - caret_width;
    if (!(avail > 0))
        avail = 0;
    float max_scroll = line_width - avail;
    if (!(max_scroll > 0))
        max_scroll = 0;
    float scroll = last_scroll;
    if (caret_x - scroll > avail)
        scroll = caret_x - avail;
    scroll = std::min(scroll, caret_x);
    // A NaN from anywhere must not stick: it would hide the line for good.
    if (std::isnan(scroll))
        scroll = 0;
    return std::clamp(scroll, 0.0f, max_scroll);
}

size_t display_offset(TextInput const& input, size_t offset)
{
    if (!input.masked)
        return std::min(offset, input.text.size());
    return characters_before(input.text.view(), offset) * g_bullet_bytes;
}

gui::LayoutId TextInputElement::request_layout(gui::Window& window, gui::App&)
{
    gui::TextStyle const& text_style = window.text_style();
    m_line_height = std::round(text_style.line_height_px(window.rem_size()));
    gui::Style style;
    style.width = gui::percent(100);
    style.height = gui::px(m_line_height);
    return window.request_layout(style, {});
}

void TextInputElement::prepaint(gui::Bounds bounds, gui::Window& window, gui::App& app)
{
    TextInput const& input = m_input.read(app);
    gui::TextStyle const& text_style = window.text_style();
    bool const empty = input.text.empty();

    std::string shown = empty ? input.placeholder.to_string()
        : input.masked        ? bullet_mask(input.text.view())
                              : input.text.to_string();
    gui::TextRun base = text_style.run(0);
    if (empty)
        base.color = to_hsla(muted_text_color());
    std::vector<gui::TextRun> runs;
    auto add_run = [&](size_t from, size_t to, bool underline) {
        if (to <= from)
            return;
        gui::TextRun run = base;
        run.len_bytes = static_cast<uint32_t>(to - from);
        run.underline = underline;
        runs.push_back(std::move(run));
    };
    if (input.composition_range && !empty) {
        size_t const cs = std::min(display_offset(input, input.composition_range->start), shown.size());
        size_t const ce = std::clamp(display_offset(input, input.composition_range->end), cs, shown.size());
        add_run(0, cs, false);
        add_run(cs, ce, true);
        add_run(ce, shown.size(), false);
    } else {
        add_run(0, shown.size(), false);
    }
    float const font_size = text_style.font_size_px(window.rem_size());
    auto line = window.text().shape(shown, font_size, runs);

    size_t const caret = empty ? 0 : display_offset(input, input.head());
    bool const trailing = input.caret_affinity && *input.caret_affinity == input.head();
    float const caret_x = line->x_for_index(caret, trailing);
    float const width = caret_width();
    float const scroll = empty ? 0 : scroll_for_caret(caret_x, line->width, bounds.width(), input.scroll_x, width);
    float const origin_x = bounds.left() - scroll;

    m_prepaint = {};
    m_prepaint.line = line;
    m_prepaint.bounds = bounds;
    m_prepaint.scroll = scroll;
    m_prepaint.line_height = m_line_height;
    size_t const start = empty ? 0 : display_offset(input, input.selected_range.start);
    size_t const end = empty ? 0 : display_offset(input, input.selected_range.end);
    if (start >= end) {
        m_prepaint.caret
            = TextInputRect { { { origin_x + caret_x, bounds.top() }, { width, bounds.height() } }, accent_color() };
    } else {
        Color const selection = with_alpha(accent_color(), 0.28f);
        for (auto const& [x0, x1] : line->selection_spans(start, end))
            m_prepaint.selection.push_back(
                { { { origin_x + x0, bounds.top() }, { x1 - x0, bounds.height() } }, selection });
    }
}

void TextInputElement::paint(gui::Bounds bounds, gui::Window& window, gui::App& app)
{
    TextInput const& input = m_input.read(app);
    bool const focused = window.keyboard().is_focused(input.focus_handle);
    if (focused)
        window.handle_input(input.focus_handle, std::make_shared<TextInputImeHandler>(m_input.downgrade()), bounds);
    if (input.is_selecting) {
        // The drag goes on wherever the pointer goes in the window.
        window.on_mouse<gui::MouseMoveEvent>([weak = m_input.downgrade()](gui::MouseMoveEvent const& event,
                                                 gui::DispatchPhase phase, gui::Window&, gui::App& app) {
            if (phase != gui::DispatchPhase::Capture || event.pressed != gui::MouseButton::Left)
                return;
            (void)weak.update(
                app, [&](TextInput& input, gui::Context<TextInput>& cx) { input.pointer_drag(event.position, cx); });
        });
    }

    float const width = caret_width();
    gui::Bounds const mask { bounds.origin, { bounds.width() + width, bounds.height() } };
    window.with_content_mask(mask, [&] {
        for (auto const& rect : m_prepaint.selection)
            window.paint_quad({ .bounds = rect.bounds, .background = rect.color });
        auto const& line = *m_prepaint.line;
        // The line's ascent and descent sit in the middle of its line height.
        float const leading = (m_prepaint.line_height - (line.ascent + line.descent)) / 2;
        gui::Point const origin { bounds.left() - m_prepaint.scroll, bounds.top() + leading + line.ascent };
        window.paint_line(m_prepaint.line, origin, 1.0f);
        if (focused && m_prepaint.caret)
            window.paint_quad({ .bounds = m_prepaint.caret->bounds, .background = m_prepaint.caret->color });
    });

    if (m_a11y)
        if (gui::A11yTreeBuilder* builder = window.a11y().builder())
            text_input_accessibility(*m_a11y, bounds, *builder);

    m_input.update(app, [&](TextInput& input, gui::Context<TextInput>&) {
        input.last_layout = m_prepaint.line;
        input.last_bounds = bounds;
        input.scroll_x = m_prepaint.scroll;
    });
}

} // namespace vumo::ui
