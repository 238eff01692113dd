#include "ui/components/switch.h"

#include "gui/anim/animation.h"
#include "ui/components/focusable.h"
#include "ui/components/group_pressed.h"
#include "ui/motion/motion.h"
#include "ui/theme/colors.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace vumo::ui {

namespace {

thread_local std::optional<SwitchToggle> t_last_toggle;

constexpr float pill = 999;
constexpr gui::Animation slide { std::chrono::milliseconds(120), ease_out_quint };

Color text_at(float opacity) { return with_alpha(current_palette().text, opacity); }

Color blend(Color from, Color to, float f)
{
    f = std::clamp(f, 0.0f, 1.0f);
    auto mix = [f](float a, float b) { return a + (b - a) * f; };
    return { mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), mix(from.a, to.a) };
}

Color track_fill(bool on, bool enabled)
{
    Palette const& p = current_palette();
    if (on)
        return enabled ? accent_color() : text_at(p.strong_fill);
    return text_at(enabled ? p.subtle_fill : p.control_fill);
}

float travel() { return scaled_px(18); }

} // namespace

Switch::Switch(gui::ElementId id, bool on)
    : m_id(std::move(id))
    , m_on(on)
{
}

Switch&& Switch::label(SharedString label) { return m_label = std::move(label), std::move(*this); }
Switch&& Switch::on_change(ToggleListener listener) { return m_on_change = std::move(listener), std::move(*this); }
Switch&& Switch::disabled(bool on) { return m_disabled = on, std::move(*this); }
Switch&& Switch::focusable(bool on) { return m_focusable = on, std::move(*this); }
Switch&& Switch::active_descendant(bool on) { return m_active_descendant = on, std::move(*this); }

gui::AnyElement Switch::into_element() && { return render_switch(std::move(*this)); }

gui::Div switch_track(bool on, bool enabled)
{
    Palette const& p = current_palette();
    Color const border = on ? text_at(0) : text_at(enabled ? p.control_border : p.divider);
    return gui::div()
        .flex()
        .flex_row()
        .items_center()
        .w(gui::px(scaled_px(40)))
        .h(gui::px(scaled_px(20)))
        .pl(gui::px(scaled_px(3)))
        .pr(gui::px(scaled_px(3)))
        .border(1)
        .border_color(to_hsla(border))
        .rounded(pill)
        .flex_none();
}

Color switch_track_fill(bool on, bool enabled) { return track_fill(on, enabled); }

gui::Div switch_thumb() { return gui::div().w(gui::px(scaled_px(14))).h(gui::px(scaled_px(14))).rounded(pill); }

Color switch_thumb_color(bool on, bool enabled)
{
    Palette const& p = current_palette();
    if (!enabled)
        return text_at(p.faint_text);
    return on ? on_accent_color() : text_at(p.secondary_text);
}

void record_switch_toggle(std::optional<gui::ElementId> id, uint64_t number)
{
    if (id)
        t_last_toggle = SwitchToggle { std::move(*id), number };
    else
        t_last_toggle.reset();
}

std::optional<SwitchToggle> const& last_toggled_switch() { return t_last_toggle; }

gui::AnyElement render_switch(Switch s)
{
    bool const on = s.m_on;
    bool const enabled = !s.m_disabled;
    Palette const& p = current_palette();

    std::optional<uint64_t> animation;
    if (t_last_toggle && t_last_toggle->id == s.m_id && animations_enabled())
        animation = t_last_toggle->number;
    std::optional<SharedString> group;
    if (!on && enabled)
        group = SharedString("switch-" + s.m_id.to_string());

    // While the slide runs, f goes from the old position (0 off, 1 on) to the new one.
    auto fraction = [on](float progress) { return on ? progress : 1 - progress; };

    Color const off_color = enabled ? text_at(p.secondary_text) : text_at(p.faint_text);
    Color const on_color = enabled ? on_accent_color() : text_at(p.faint_text);
    Color const pressed_color = p.text;
    auto thumb_part = [group, off_color, on_color, pressed_color](float f) {
        auto thumb = switch_thumb().id("thumb").ml(gui::px(travel() * f)).bg(to_hsla(blend(off_color, on_color, f)));
        if (!group)
            return gui::into_any_element(std::move(thumb));
        gui::StyleBuilder pressed;
        pressed.bg(to_hsla(pressed_color));
        return group_pressed(std::move(thumb), *group, pressed.take());
    };
    gui::AnyElement thumb;
    if (animation)
        thumb = gui::into_any_element(gui::with_animation(gui::div(), gui::ElementId("switch-thumb", *animation), slide,
            [thumb_part, fraction](gui::Div, float progress) { return thumb_part(fraction(progress)); }));
    else
        thumb = thumb_part(on ? 1.0f : 0.0f);

    auto track = switch_track(on, enabled).id(s.m_id);
    gui::A11y a11y { .role = gui::Role::Switch,
        .toggled = on ? gui::Toggled::True : gui::Toggled::False,
        .active_descendant = s.m_active_descendant };
    if (gui::a11y_client_active()) {
        // Without a label of its own the switch takes the name its row gives the context.
        if (s.m_label) {
            a11y.name = s.m_label;
        } else {
            a11y.name = gui::a11y_context().label;
            a11y.description = gui::a11y_context().description;
        }
        a11y.disabled = !enabled;
    }
    std::move(track).a11y(std::move(a11y));
    if (enabled && s.m_focusable)
        std::move(track).focus_visible([&](gui::StyleBuilder& b) { b.shadow({ focus_ring_shadow() }); });
    std::move(track).child(std::move(thumb));
    if (group)
        std::move(track).group(*group);
    if (enabled) {
        std::move(track).cursor(gui::Cursor::PointingHand);
        // Tracked even off, where only the thumb shows the press.
        std::move(track).active([&](gui::StyleBuilder& b) {
            if (on)
                b.bg(to_hsla(accent_pressed_color()));
        });
        if (s.m_on_change)
            std::move(track).on_click([id = s.m_id, on, listener = std::move(*s.m_on_change)](
                                          gui::ClickEvent const&, gui::Window& window, gui::App& app) mutable {
                uint64_t const number = t_last_toggle ? t_last_toggle->number + 1 : 0;
                record_switch_toggle(id, number);
                listener(!on, window, app);
            });
    }
    std::move(track).style(s.m_style);

    bool const focusable = enabled && s.m_focusable;
    auto finish = [focusable](gui::Div box, Color fill) {
        std::move(box).bg(to_hsla(fill));
        return focusable ? focusable_box(std::move(box), true, {}) : gui::into_any_element(std::move(box));
    };
    if (!animation)
        return finish(std::move(track), track_fill(on, enabled));
    Color const off_fill = track_fill(false, enabled), on_fill = track_fill(true, enabled);
    return gui::into_any_element(gui::with_animation(
        std::move(track), gui::ElementId("switch-track", *animation), slide, [=](gui::Div box, float progress) {
            return finish(std::move(box), blend(off_fill, on_fill, fraction(progress)));
        }));
}

} // namespace vumo::ui
