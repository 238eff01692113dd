#include "ui/overlay_scrollbar.h"

#include "gui/app/app.h"
#include "gui/element/div.h"
#include "gui/scene/scene.h"
#include "gui/window/window.h"
#include "ui/motion/motion.h"
#include "ui/theme/theme.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <utility>

namespace vumo::ui {

namespace {

std::atomic<bool> g_always_show { false };

// A full fade in or out.
constexpr float fade_seconds = 0.12f;
// The thumb's thickness at rest and how much it gains when shown; its gap to the edge.
constexpr float thumb_rest = 2;
constexpr float thumb_growth = 4;
constexpr float thumb_gap = 2;
// The lane, and the strip along the edge that takes presses, start this far inside the edge.
constexpr float lane_inset = 10;

// The bar's geometry along its axis ("along") and across it, for one frame.
struct Track {
    Axis axis;
    gui::Bounds bounds;
    float overflow = 0;
    float viewport = 0;
    float thumb_length = 0;

    float origin() const { return axis == Axis::Vertical ? bounds.origin.y : bounds.origin.x; }
    float length() const { return axis == Axis::Vertical ? bounds.size.height : bounds.size.width; }
    // The far edge across the axis: the right edge of a vertical bar, the bottom of a horizontal one.
    float edge() const { return axis == Axis::Vertical ? bounds.right() : bounds.bottom(); }
    float along(gui::Point p) const { return axis == Axis::Vertical ? p.y : p.x; }
    float across(gui::Point p) const { return axis == Axis::Vertical ? p.x : p.y; }
    float offset(gui::ScrollHandle const& handle) const { return along(handle.offset()); }

    float thumb_start(gui::ScrollHandle const& handle) const
    {
        float const f = std::clamp(-offset(handle) / overflow, 0.0f, 1.0f);
        return origin() + (length() - thumb_length) * f;
    }
    gui::Bounds rect(float along_start, float along_length, float across_start, float across_length) const
    {
        if (axis == Axis::Vertical)
            return { { across_start, along_start }, { across_length, along_length } };
        return { { along_start, across_start }, { along_length, across_length } };
    }
    bool on_strip(gui::Point p) const
    {
        return bounds.contains(p) && across(p) >= edge() - lane_inset && across(p) <= edge();
    }
    // The handle's offset with this axis's part replaced, clamped to the content.
    gui::Point with_offset(gui::ScrollHandle const& handle, float value) const
    {
        value = std::clamp(value, -overflow, 0.0f);
        gui::Point p = handle.offset();
        (axis == Axis::Vertical ? p.y : p.x) = value;
        return p;
    }
};

void paint_pill(gui::Window& window, gui::Bounds bounds, float thickness, Color color)
{
    gui::Quad quad;
    quad.bounds = bounds;
    quad.radii = gui::Corners<float>::all(thickness / 2);
    quad.background = color;
    window.paint_quad(quad);
}

class ScrollBarElement final : public gui::Element {
public:
    ScrollBarElement(gui::ScrollHandle handle, std::shared_ptr<ScrollbarState> state, Axis axis)
        : m_box(gui::div().absolute().top(gui::px(0)).left(gui::px(0)).size_full())
        , m_handle(std::move(handle))
        , m_state(std::move(state))
        , m_axis(axis)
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
    void paint(gui::Bounds bounds, gui::Window& window, gui::App& app) override
    {
        ScrollbarState& state = *m_state;
        Track track { m_axis, bounds };
        track.overflow = track.along(m_handle.max_offset());
        track.viewport = m_axis == Axis::Vertical ? m_handle.viewport().size.height : m_handle.viewport().size.width;
        if (track.overflow <= 0 || track.viewport <= 0) {
            state.dragging = false;
            return;
        }
        float const length = track.length();
        track.thumb_length
            = std::min(std::max(track.viewport / (track.viewport + track.overflow) * length, scaled_px(24)), length);

        bool const inside = state.pointer_in_window && bounds.contains(window.mouse_position());
        float const target = inside || state.dragging || always_show_scrollbars() ? 1.0f : 0.0f;
        fade(state, target, app.clock().now(), window);

        Palette const& palette = current_palette();
        float const visibility = state.visibility;
        float const thumb = thumb_rest + thumb_growth * visibility;
        float const lane = 6 + 4 * float(theme_state().ui_scale()) / 100;
        if (visibility > 0)
            paint_pill(window, track.rect(track.origin(), length, track.edge() - lane_inset, lane), lane,
                with_alpha(palette.text, visibility * palette.control_fill));
        float const alpha = palette.control_border + visibility * (palette.muted_text - palette.control_border);
        paint_pill(window,
            track.rect(track.thumb_start(m_handle), track.thumb_length, track.edge() - thumb_gap - thumb, thumb), thumb,
            with_alpha(palette.text, alpha));

        register_handlers(window, track, inside);
    }

private:
    // Moves the visibility towards `target` by the time since the last paint, a full fade taking
    // 120 ms; asks for frames until it gets there.
    static void fade(ScrollbarState& state, float target, gui::Instant now, gui::Window& window)
    {
        // The window's own reduced-motion flag follows the same setting (and tests set it).
        if (!animations_enabled() || window.reduced_motion()) {
            state.visibility = target;
        } else {
            float const dt = state.last_frame ? std::chrono::duration<float>(now - *state.last_frame).count() : 0;
            float const step = std::max(dt, 0.0f) / fade_seconds;
            if (state.visibility < target)
                state.visibility = std::min(state.visibility + step, target);
            else
                state.visibility = std::max(state.visibility - step, target);
        }
        if (std::abs(state.visibility - target) > 1.2e-7f) {
            state.last_frame = now;
            window.request_animation_frame();
        } else {
            state.last_frame.reset();
        }
    }

    void register_handlers(gui::Window& window, Track const& track, bool painted_inside)
    {
        window.on_mouse<gui::MouseDownEvent>([track, handle = m_handle, state = m_state](gui::MouseDownEvent const& e,
                                                 gui::DispatchPhase phase, gui::Window& w, gui::App&) {
            if (phase != gui::DispatchPhase::Bubble || e.button != gui::MouseButton::Left
                || !track.on_strip(e.position))
                return;
            w.stop_propagation();
            float const pointer = track.along(e.position);
            float const start = track.thumb_start(handle);
            if (pointer >= start && pointer <= start + track.thumb_length) {
                state->dragging = true;
                state->grab = pointer - start;
            } else {
                // A page towards the press: before the thumb the content moves back by one
                // viewport, after it forward.
                float const page = pointer < start ? track.viewport : -track.viewport;
                handle.set_offset(track.with_offset(handle, track.offset(handle) + page));
            }
            w.refresh();
        });
        window.on_mouse<gui::MouseMoveEvent>(
            [track, handle = m_handle, state = m_state, painted_inside](
                gui::MouseMoveEvent const& e, gui::DispatchPhase phase, gui::Window& w, gui::App&) {
                if (phase != gui::DispatchPhase::Capture)
                    return;
                state->pointer_in_window = true;
                if (!state->dragging) {
                    if (track.bounds.contains(e.position) != painted_inside)
                        w.refresh();
                    return;
                }
                if (e.pressed != gui::MouseButton::Left) {
                    // The button went up where the window could not hear it.
                    state->dragging = false;
                    w.refresh();
                    return;
                }
                float const room = track.length() - track.thumb_length;
                float const f = room > 0
                    ? std::clamp((track.along(e.position) - state->grab - track.origin()) / room, 0.0f, 1.0f)
                    : 0.0f;
                handle.set_offset(track.with_offset(handle, -f * track.overflow));
                w.stop_propagation();
                w.refresh();
            });
        window.on_mouse<gui::MouseExitedEvent>([state = m_state, painted_inside](gui::MouseExitedEvent const&,
                                                   gui::DispatchPhase phase, gui::Window& w, gui::App&) {
            if (phase != gui::DispatchPhase::Capture)
                return;
            state->pointer_in_window = false;
            if (painted_inside)
                w.refresh();
        });
        window.on_mouse<gui::MouseUpEvent>(
            [state = m_state](gui::MouseUpEvent const&, gui::DispatchPhase phase, gui::Window& w, gui::App&) {
                if (phase != gui::DispatchPhase::Capture || !state->dragging)
                    return;
                state->dragging = false;
                w.refresh();
            });
    }

    gui::Div m_box;
    gui::ScrollHandle m_handle;
    std::shared_ptr<ScrollbarState> m_state;
    Axis m_axis;
};

} // namespace

bool always_show_scrollbars() { return g_always_show.load(std::memory_order_relaxed); }

void set_always_show_scrollbars(bool on) { g_always_show.store(on, std::memory_order_relaxed); }

gui::AnyElement scroll_bar(gui::ScrollHandle const& handle, std::shared_ptr<ScrollbarState> state, Axis axis)
{
    return gui::AnyElement(ScrollBarElement(handle, std::move(state), axis));
}

} // namespace vumo::ui
