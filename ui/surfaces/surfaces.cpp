#include "ui/surfaces/surfaces.h"

#include "gui/scene/scene.h"
#include "ui/surfaces/shadows.h"
#include "ui/theme/colors.h"

#include <algorithm>
#include <cmath>

namespace vumo::ui {

namespace {

gui::Length spx(float n) { return gui::px(scaled_px(n)); }

} // namespace

gui::Div group_box_style(gui::StyleRefinement const& style, std::vector<gui::AnyElement> children)
{
    Color const background
        = current_side() == Side::Light ? with_alpha(current_palette().text, 0.06f) : Color { 0, 0, 0, 0.22f };
    return gui::div()
        .flex()
        .flex_row()
        .gap(spx(2))
        .p(spx(2))
        .rounded(scaled_px(8))
        .bg(to_hsla(background))
        .children(std::move(children))
        .style(style);
}

gui::Div list_surface(ListSurface surface)
{
    auto list = gui::div()
                    .id(std::move(surface.id))
                    .a11y({ .role = gui::Role::ListBox,
                        .name = gui::a11y_client_active() ? std::move(surface.label) : std::nullopt,
                        .set_size = surface.option_count })
                    .flex()
                    .flex_col()
                    .occlude()
                    .pt(spx(4))
                    .pb(spx(4))
                    .rounded(scaled_px(12))
                    .bg(to_hsla(panel_background_color()))
                    .shadow(menu_shadows())
                    .text_size(spx(14))
                    .text_color(to_hsla(text_color()));
    if (surface.scrollable)
        std::move(list).overflow_y_scroll();
    return std::move(list).children(std::move(surface.children)).style(surface.style);
}

gui::Div field_frame(bool focused)
{
    Palette const& palette = current_palette();
    Color const background = focused ? surface_color() : with_alpha(palette.text, palette.control_fill);
    Color const border = focused ? accent_ring_color() : with_alpha(palette.text, palette.divider);
    return gui::div()
        .flex()
        .flex_row()
        .items_center()
        .h(spx(32))
        .pl(spx(8))
        .pr(spx(8))
        .rounded(scaled_px(8))
        .border(1)
        .border_color(to_hsla(border))
        .bg(to_hsla(background));
}

FieldColors text_field_colors(bool focused, bool hovered)
{
    Palette const& palette = current_palette();
    if (focused)
        return { surface_color(), accent_ring_color() };
    if (hovered)
        return { with_alpha(palette.text, palette.control_fill), with_alpha(palette.text, palette.control_border) };
    return { with_alpha(palette.text, palette.control_fill), with_alpha(palette.text, 0) };
}

gui::Div input_field_frame(bool focused, bool hovered)
{
    FieldColors const colors = text_field_colors(focused, hovered);
    return gui::div()
        .flex()
        .flex_row()
        .items_center()
        .h(spx(32))
        .pl(spx(12))
        .pr(spx(4))
        .gap(spx(6))
        .rounded(scaled_px(8))
        .border(1)
        .border_color(to_hsla(colors.border))
        .bg(to_hsla(colors.background));
}

namespace {

// Pixel sizes of the slider's drawing: not scaled, the element's height is.
constexpr float track_inset = 9;
constexpr float track_height = 4;
constexpr float thumb_size = 18;

struct SliderShared {
    std::shared_ptr<SliderState> state;
    SliderChange on_change;
    gui::Bounds bounds;

    float track_left() const { return bounds.origin.x + track_inset; }
    float track_width() const { return std::max(bounds.size.width - 2 * track_inset, 1.0f); }
    float value_at(float x) const { return std::clamp((x - track_left()) / track_width(), 0.0f, 1.0f); }
};

class SliderElement final : public gui::Element {
public:
    SliderElement(float value, std::shared_ptr<SliderState> state, SliderChange on_change)
        : m_box(gui::div().h(spx(24)))
        , m_value(std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f))
        , m_shared(std::make_shared<SliderShared>(SliderShared { std::move(state), std::move(on_change), {} }))
    {
    }

    gui::LayoutId request_layout(gui::Window& window, gui::App& app) override
    {
        return m_box.request_layout(window, app);
    }
    void prepaint(gui::Bounds bounds, gui::Window& window, gui::App& app) override
    {
        m_shared->bounds = bounds;
        m_box.prepaint(bounds, window, app);
    }
    void paint(gui::Bounds bounds, gui::Window& window, gui::App& app) override
    {
        m_box.paint(bounds, window, app);
        SliderShared const& s = *m_shared;
        float const left = s.track_left();
        float const width = s.track_width();
        float const cy = bounds.origin.y + bounds.size.height / 2;
        Palette const& palette = current_palette();
        auto bar = [&](float w, Color color) {
            gui::Quad quad;
            quad.bounds = { { left, cy - track_height / 2 }, { w, track_height } };
            quad.radii = gui::Corners<float>::all(track_height / 2);
            quad.background = color;
            window.paint_quad(quad);
        };
        bar(width, with_alpha(palette.text, palette.subtle_fill));
        bar(m_value * width, accent_color());

        float const cx = left + m_value * width;
        gui::Quad thumb;
        thumb.bounds = { { cx - thumb_size / 2, cy - thumb_size / 2 }, { thumb_size, thumb_size } };
        thumb.radii = gui::Corners<float>::all(thumb_size / 2);
        thumb.background = panel_background_color();
        thumb.border_widths = gui::Edges<float>::all(1);
        thumb.border_color = with_alpha(palette.text, palette.control_border);
        window.paint_quad(thumb);

        float const dot_size = s.state->dragging ? 8.0f : 10.0f;
        gui::Quad dot;
        dot.bounds = { { cx - dot_size / 2, cy - dot_size / 2 }, { dot_size, dot_size } };
        dot.radii = gui::Corners<float>::all(dot_size / 2);
        dot.background = accent_color();
        window.paint_quad(dot);

        register_handlers(window);
    }

private:
    void register_handlers(gui::Window& window)
    {
        window.on_mouse<gui::MouseDownEvent>(
            [shared = m_shared](gui::MouseDownEvent const& e, gui::DispatchPhase phase, gui::Window& w, gui::App& app) {
                if (phase != gui::DispatchPhase::Bubble || e.button != gui::MouseButton::Left
                    || !shared->bounds.contains(e.position))
                    return;
                shared->state->dragging = true;
                if (shared->on_change)
                    shared->on_change(shared->value_at(e.position.x), w, app);
                w.stop_propagation();
                w.refresh();
            });
        window.on_mouse<gui::MouseMoveEvent>(
            [shared = m_shared](gui::MouseMoveEvent const& e, gui::DispatchPhase phase, gui::Window& w, gui::App& app) {
                if (phase != gui::DispatchPhase::Bubble || !shared->state->dragging)
                    return;
                if (e.pressed == gui::MouseButton::Left) {
                    if (shared->on_change)
                        shared->on_change(shared->value_at(e.position.x), w, app);
                    w.stop_propagation();
                } else {
                    shared->state->dragging = false;
                }
                w.refresh();
            });
        window.on_mouse<gui::MouseUpEvent>(
            [shared = m_shared](gui::MouseUpEvent const&, gui::DispatchPhase phase, gui::Window& w, gui::App&) {
                if (phase != gui::DispatchPhase::Bubble)
                    return;
                bool const was_dragging = std::exchange(shared->state->dragging, false);
                if (was_dragging) {
                    w.stop_propagation();
                    w.refresh();
                }
            });
    }

    gui::Div m_box;
    float m_value;
    std::shared_ptr<SliderShared> m_shared;
};

} // namespace

gui::AnyElement value_slider(float value, std::shared_ptr<SliderState> state, SliderChange on_change)
{
    return gui::AnyElement(SliderElement(value, std::move(state), std::move(on_change)));
}

} // namespace vumo::ui
