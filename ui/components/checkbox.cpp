#include "ui/components/checkbox.h"

#include "gui/element/div.h"
#include "gui/element/picture.h"
#include "ui/components/focusable.h"
#include "ui/components/group_pressed.h"
#include "ui/icons/icons.h"
#include "ui/theme/colors.h"

#include <utility>

namespace vumo::ui {

Checkbox::Checkbox(SharedString id, std::string label, CheckState state)
    : m_id(std::move(id))
    , m_label(SharedString(std::move(label)))
    , m_state(state)
{
}

Checkbox&& Checkbox::on_change(ToggleListener listener) { return m_on_change = std::move(listener), std::move(*this); }
Checkbox&& Checkbox::disabled(bool on) { return m_disabled = on, std::move(*this); }
Checkbox&& Checkbox::focusable(bool on) { return m_focusable = on, std::move(*this); }

gui::AnyElement Checkbox::into_element() && { return render_checkbox(std::move(*this)); }

gui::AnyElement render_checkbox(Checkbox checkbox)
{
    bool const enabled = !checkbox.m_disabled;
    CheckState const state = checkbox.m_state;
    bool const filled = state != CheckState::Unchecked;
    Palette const& p = current_palette();
    auto text_at = [&](float opacity) { return to_hsla(with_alpha(p.text, opacity)); };

    std::optional<SharedString> group;
    if (enabled)
        group = SharedString("checkbox-" + std::string(checkbox.m_id.view()));

    auto row = gui::div().id(checkbox.m_id).flex().flex_row().items_center().gap(gui::px(scaled_px(8)));
    gui::A11y a11y { .role = gui::Role::CheckBox };
    switch (checkbox.m_state) {
    case CheckState::Unchecked:
        a11y.toggled = gui::Toggled::False;
        break;
    case CheckState::Checked:
        a11y.toggled = gui::Toggled::True;
        break;
    case CheckState::Mixed:
        a11y.toggled = gui::Toggled::Mixed;
        break;
    }
    if (gui::a11y_client_active()) {
        // The label names the row even when the caller's children replace it on screen.
        a11y.name = checkbox.m_label;
        a11y.disabled = !enabled;
    }
    std::move(row).a11y(std::move(a11y));
    if (enabled && checkbox.m_focusable)
        std::move(row).focus_visible([&](gui::StyleBuilder& b) { b.shadow({ focus_ring_shadow() }); });
    if (group)
        std::move(row).group(*group);
    if (!enabled)
        std::move(row).text_color(text_at(p.faint_text));

    Color const box_color = enabled ? accent_color() : with_alpha(p.text, p.strong_fill);
    Color const mark_color = enabled ? on_accent_color() : with_alpha(p.text, p.faint_text);
    float const side = scaled_px(16);
    auto box = gui::div()
                   .id("box")
                   .w(gui::px(side))
                   .h(gui::px(side))
                   .flex_none()
                   .flex()
                   .items_center()
                   .justify_center()
                   .rounded(scaled_px(4))
                   .border(1);
    if (filled)
        std::move(box).bg(to_hsla(box_color)).border_color(to_hsla(enabled ? box_color : with_alpha(p.text, 0)));
    else
        std::move(box).border_color(text_at(enabled ? p.control_border : p.divider));

    if (state == CheckState::Checked)
        std::move(box).child(
            gui::svg_icon(icon_document(Icon::Check)).size(gui::px(scaled_px(12))).text_color(to_hsla(mark_color)));
    else if (state == CheckState::Mixed)
        std::move(box).child(gui::div().w(gui::px(scaled_px(8))).h(gui::px(2)).rounded(1).bg(to_hsla(mark_color)));

    gui::AnyElement box_element;
    if (group) {
        Color const hover = filled ? accent_hover_color() : with_alpha(p.text, p.control_fill);
        Color const pressed = filled ? accent_pressed_color() : with_alpha(p.text, p.subtle_fill);
        std::move(box).group_hover(*group, [&](gui::StyleBuilder& b) {
            b.bg(to_hsla(hover));
            if (filled)
                b.border_color(to_hsla(hover));
        });
        gui::StyleBuilder pressed_style;
        pressed_style.bg(to_hsla(pressed));
        if (filled)
            pressed_style.border_color(to_hsla(pressed));
        box_element = group_pressed(std::move(box), *group, pressed_style.take());
    } else {
        box_element = gui::into_any_element(std::move(box));
    }
    std::move(row).child(std::move(box_element));
    if (checkbox.m_children.empty())
        std::move(row).child(checkbox.m_label);
    else
        std::move(row).children(std::move(checkbox.m_children));

    if (enabled) {
        // The press is tracked for the box's pressed fill.
        std::move(row).cursor(gui::Cursor::PointingHand).active([](gui::StyleBuilder&) {});
        if (checkbox.m_on_change)
            std::move(row).on_click([value = state != CheckState::Checked, listener = std::move(*checkbox.m_on_change)](
                                        gui::ClickEvent const&, gui::Window& window, gui::App& app) mutable {
                listener(value, window, app);
            });
    }
    std::move(row).style(checkbox.m_style);
    if (enabled && checkbox.m_focusable)
        return focusable_box(std::move(row), true, {});
    return gui::into_any_element(std::move(row));
}

} // namespace vumo::ui
