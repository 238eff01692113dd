#include "ui/splitter.h"

#include "gui/app/app.h"
#include "gui/scene/scene.h"
#include "gui/window/window.h"
#include "platform/log.h"
#include "ui/theme/colors.h"
#include "ui/theme/theme.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vumo::ui {

namespace {

constexpr std::string_view log_target = "vumo::splitter";

std::string_view button_name(gui::MouseButton button)
{
    switch (button) {
    case gui::MouseButton::Left:
        return "left";
    case gui::MouseButton::Right:
        return "right";
    case gui::MouseButton::Middle:
        return "middle";
    case gui::MouseButton::Back:
        return "back";
    case gui::MouseButton::Forward:
        return "forward";
    }
    return "unknown";
}

struct Callbacks {
    std::shared_ptr<SplitterMoveListener> on_drag;
    std::shared_ptr<SplitterEndListener> on_drag_end;
    std::string id;
};

void end_drag(Callbacks const& c, gui::Window& window, gui::App& app)
{
    if (c.on_drag_end)
        (*c.on_drag_end)(true, window, app);
    window.refresh();
}

// The drawn line, filling the handle. While no drag runs the handle's own text colour tells
// whether the pointer is over it: transparent at rest, opaque under its hover style. While a
// drag runs it also holds the window's cursor and hears the pointer everywhere in the window.
class SplitterLine final : public gui::Element {
public:
    SplitterLine(std::optional<Color> hover, std::optional<Color> drag, bool rounded, bool dragging, gui::Cursor cursor,
        Callbacks callbacks)
        : m_box(gui::div().absolute().top(gui::px(0)).left(gui::px(0)).size_full())
        , m_hover(hover)
        , m_drag(drag)
        , m_rounded(rounded)
        , m_dragging(dragging)
        , m_cursor(cursor)
        , m_callbacks(std::move(callbacks))
    {
    }

    gui::LayoutId request_layout(gui::Window& window, gui::App& app) override
    {
        return m_box.request_layout(window, app);
    }
    void prepaint(gui::Bounds bounds, gui::Window& window, gui::App& app) override
    {
        m_box.prepaint(bounds, window, app);
    }
    void paint(gui::Bounds bounds, gui::Window& window, gui::App&) override
    {
        std::optional<Color> fill;
        if (m_dragging)
            fill = m_drag;
        else if (window.text_style().color.a > 0)
            fill = m_hover;
        if (fill) {
            gui::Quad quad;
            quad.bounds = bounds;
            float const radius = m_rounded ? std::min(bounds.size.width, bounds.size.height) / 2 : 0;
            quad.radii = gui::Corners<float>::all(radius);
            quad.background = *fill;
            window.paint_quad(quad);
        }
        if (m_dragging)
            hold_the_window(window);
    }

private:
    void hold_the_window(gui::Window& window)
    {
        window.set_window_cursor(m_cursor);
        window.on_mouse<gui::MouseMoveEvent>(
            [c = m_callbacks](gui::MouseMoveEvent const& e, gui::DispatchPhase phase, gui::Window& w, gui::App& app) {
                if (phase != gui::DispatchPhase::Capture)
                    return;
                if (e.pressed == gui::MouseButton::Left) {
                    if (c.on_drag)
                        (*c.on_drag)(e, w, app);
                    return;
                }
                // The button went up where the window could not hear it (outside, say).
                VUMO_LOG_DEBUG(log_target, "{}: move with the button up: end", c.id);
                end_drag(c, w, app);
            });
        window.on_mouse<gui::MouseUpEvent>(
            [c = m_callbacks](gui::MouseUpEvent const& e, gui::DispatchPhase phase, gui::Window& w, gui::App& app) {
                if (phase != gui::DispatchPhase::Capture)
                    return;
                bool const primary = e.button == gui::MouseButton::Left;
                VUMO_LOG_DEBUG(log_target, "{}: {} release at ({}, {}) ({} clicks) heard by the window: {}", c.id,
                    button_name(e.button), e.position.x, e.position.y, e.click_count, primary ? "end" : "ignored");
                if (primary)
                    end_drag(c, w, app);
            });
    }

    gui::Div m_box;
    std::optional<Color> m_hover;
    std::optional<Color> m_drag;
    bool m_rounded;
    bool m_dragging;
    gui::Cursor m_cursor;
    Callbacks m_callbacks;
};

} // namespace

Splitter::Splitter(gui::ElementId id)
    : m_id(std::move(id))
{
}

Splitter&& Splitter::on_drag_start(SplitterPressListener listener)
{
    m_on_drag_start = std::make_shared<SplitterPressListener>(std::move(listener));
    return std::move(*this);
}

Splitter&& Splitter::on_double_click(SplitterPressListener listener)
{
    m_on_double_click = std::make_shared<SplitterPressListener>(std::move(listener));
    return std::move(*this);
}

Splitter&& Splitter::on_drag(SplitterMoveListener listener)
{
    m_on_drag = std::make_shared<SplitterMoveListener>(std::move(listener));
    return std::move(*this);
}

Splitter&& Splitter::on_drag_end(SplitterEndListener listener)
{
    m_on_drag_end = std::make_shared<SplitterEndListener>(std::move(listener));
    return std::move(*this);
}

Splitter&& Splitter::cursor(gui::Cursor cursor) { return m_cursor = cursor, std::move(*this); }
Splitter&& Splitter::neutral(bool on) { return m_neutral = on, std::move(*this); }
Splitter&& Splitter::rounded(bool on) { return m_rounded = on, std::move(*this); }
Splitter&& Splitter::dragging(bool on) { return m_dragging = on, std::move(*this); }

gui::AnyElement render_splitter(Splitter s, gui::Div element)
{
    std::string const id = s.m_id.to_string();
    if (s.m_dragging)
        VUMO_LOG_DEBUG(log_target, "{}: drawn with a drag under way", id);

    Palette const& palette = current_palette();
    std::optional<Color> hover, drag;
    if (s.m_neutral) {
        hover = with_alpha(palette.text, palette.muted_text);
    } else {
        hover = with_alpha(accent_color(), 0.55f);
        drag = with_alpha(accent_color(), 1);
    }

    Color const transparent = with_alpha(palette.text, 0);
    std::move(element).id(s.m_id).cursor(s.m_cursor).text_color(to_hsla(transparent));
    if (!s.m_dragging)
        std::move(element).hover([&](gui::StyleBuilder& b) { b.text_color(to_hsla(with_alpha(palette.text, 1))); });

    std::move(element).child(SplitterLine(
        hover, drag, s.m_rounded, s.m_dragging, s.m_cursor, Callbacks { s.m_on_drag, s.m_on_drag_end, id }));

    std::move(element).capture_mouse_down([id, start = s.m_on_drag_start, twice = s.m_on_double_click](
                                              gui::MouseDownEvent const& e, gui::Window& window, gui::App& app) {
        if (e.button != gui::MouseButton::Left)
            return;
        window.stop_propagation();
        // A quick run of presses alternates: the even ones are double clicks, the odd ones
        // (a triple click too) start a drag again.
        bool const double_click = e.click_count >= 2 && e.click_count % 2 == 0;
        VUMO_LOG_DEBUG(
            log_target, "{}: press ({} clicks): {}", id, e.click_count, double_click ? "double-click" : "drag starts");
        auto const& listener = double_click ? twice : start;
        if (listener)
            (*listener)(e, window, app);
        window.refresh();
    });
    std::move(element).on_mouse_up(gui::MouseButton::Left,
        [id, end = s.m_on_drag_end](gui::MouseUpEvent const&, gui::Window& window, gui::App& app) {
            if (!end)
                return;
            VUMO_LOG_DEBUG(log_target, "{}: release over the handle: end", id);
            (*end)(true, window, app);
            window.refresh();
        });
    return gui::into_any_element(std::move(element));
}

} // namespace vumo::ui
