#include "ui/components/button.h"

#include "gui/element/div.h"
#include "gui/element/picture.h"
#include "ui/components/focusable.h"
#include "ui/theme/colors.h"

#include <utility>

namespace vumo::ui {

namespace {

struct Lengths {
    float height, padding, text, radius, gap, lead;
};

Lengths lengths_of(ButtonKind kind, bool large, bool has_lead)
{
    if (kind == ButtonKind::Compact)
        return { scaled_px(24), scaled_px(6), scaled_px(12), scaled_px(4), scaled_px(4), scaled_px(12) };
    Lengths l = large
        ? Lengths { scaled_px(32), scaled_px(16), scaled_px(14), scaled_px(8), scaled_px(6), scaled_px(16) }
        : Lengths { scaled_px(26), scaled_px(12), scaled_px(12), scaled_px(8), scaled_px(6), scaled_px(16) };
    if (has_lead)
        l.padding += scaled_px(-4);
    return l;
}

struct Colors {
    Color text, hover_text, lead, hover_background, pressed_background;
};

Colors colors_of(ButtonKind kind, bool disabled)
{
    Palette const& p = current_palette();
    auto text = [&](float opacity) { return with_alpha(p.text, opacity); };
    Colors c;
    switch (kind) {
    case ButtonKind::Primary:
        c = { on_accent_color(), on_accent_color(), on_accent_color(), accent_hover_color(), accent_pressed_color() };
        break;
    case ButtonKind::Secondary:
        c = { p.text, p.text, text(p.secondary_text), text(p.control_fill), text(p.subtle_fill) };
        break;
    case ButtonKind::Compact:
        c = { text(p.secondary_text), p.text, text(p.secondary_text), text(p.subtle_fill), text(p.subtle_fill) };
        break;
    case ButtonKind::Quiet:
        c = { text(p.secondary_text), p.text, text(p.secondary_text), text(p.control_fill), text(p.subtle_fill) };
        break;
    case ButtonKind::QuietDestructive:
        c = { text(p.secondary_text), p.danger, text(p.secondary_text), text(p.control_fill), text(p.subtle_fill) };
        break;
    case ButtonKind::Destructive:
        c = { on_accent_color(), on_accent_color(), on_accent_color(), lightness_shift(p.danger, 0.04f),
            lightness_shift(p.danger, 0.08f) };
        break;
    case ButtonKind::DestructiveOutline:
        c = { p.danger, p.danger, p.danger, p.danger_background, p.danger_background };
        break;
    }
    if (disabled)
        c.text = c.hover_text = c.lead = text(p.faint_text);
    return c;
}

gui::AnyElement shield(float side)
{
    struct Layer {
        Icon icon;
        uint32_t rgb;
    } const layers[] = {
        { Icon::UacShieldBase, 0xFFFFFF },
        { Icon::UacShieldBlue, 0x2B6FD6 },
        { Icon::UacShieldGold, 0xF9C21B },
    };
    auto box = gui::div().relative().size(gui::px(side)).flex_none();
    for (auto const& layer : layers)
        std::move(box).child(gui::svg_icon(icon_document(layer.icon))
                                 .absolute()
                                 .top(gui::px(0))
                                 .left(gui::px(0))
                                 .size(gui::px(side))
                                 .text_color(to_hsla(unpack(PackedColor(layer.rgb)))));
    return gui::into_any_element(std::move(box));
}

} // namespace

Button::Button(gui::ElementId id, SharedString label)
    : m_id(std::move(id))
    , m_label(std::move(label))
{
}

Button::Button(SharedString name, uint64_t index, std::string label)
    : m_id(std::move(name), index)
    , m_label(SharedString(std::move(label)))
{
}

Button&& Button::large(bool on) { return m_large = on, std::move(*this); }
Button&& Button::disabled(bool on) { return m_disabled = on, std::move(*this); }
Button&& Button::focusable(bool on) { return m_focusable = on, std::move(*this); }
Button&& Button::in_context(bool on) { return m_in_context = on, std::move(*this); }
Button&& Button::kind(ButtonKind kind) { return m_kind = kind, std::move(*this); }
Button&& Button::lead(ButtonLead lead) { return m_lead = lead, std::move(*this); }
Button&& Button::group_name(SharedString name) { return m_group_name = std::move(name), std::move(*this); }
Button&& Button::on_click(gui::ClickListener listener) { return m_on_click = std::move(listener), std::move(*this); }
Button&& Button::tooltip(gui::TooltipBuilder builder) { return m_tooltip = std::move(builder), std::move(*this); }
Button&& Button::track_focus(gui::FocusHandle const& handle) { return m_focus = handle, std::move(*this); }

gui::AnyElement Button::into_element() && { return render_button(std::move(*this)); }

gui::AnyElement render_button(Button button)
{
    bool const disabled = button.m_disabled;
    ButtonKind const kind = button.m_kind;
    Lengths const len = lengths_of(kind, button.m_large, button.m_lead.has_value());
    Colors const colors = colors_of(kind, disabled);
    Palette const& p = current_palette();

    Icon const* icon = button.m_lead ? std::get_if<Icon>(&*button.m_lead) : nullptr;
    std::optional<SharedString> group;
    if (icon)
        group = SharedString(
            "button-" + (button.m_group_name ? std::string(button.m_group_name->view()) : button.m_id.to_string()));

    auto box = gui::div()
                   .id(button.m_id)
                   .flex()
                   .flex_row()
                   .items_center()
                   .justify_center()
                   .h(gui::px(len.height))
                   .pl(gui::px(len.padding))
                   .pr(gui::px(len.padding))
                   .gap(gui::px(len.gap))
                   .flex_none()
                   .rounded(len.radius)
                   .whitespace_nowrap()
                   .text_size(gui::px(len.text))
                   .text_color(to_hsla(colors.text))
                   .focus_visible([&](gui::StyleBuilder& s) { s.shadow({ focus_ring_shadow() }); });
    gui::A11y a11y { .role = gui::Role::Button, .name = button.m_label };
    if (gui::a11y_client_active()) {
        a11y.disabled = disabled;
        // The enclosing view's context goes first: "Network, Connect".
        if (button.m_in_context) {
            gui::A11yContext const& context = gui::a11y_context();
            if (context.label)
                a11y.name = SharedString(context.label->to_string() + ", " + button.m_label.to_string());
            if (context.description)
                a11y.description = context.description;
        }
    }
    std::move(box).a11y(std::move(a11y));
    if (group)
        std::move(box).group(*group);

    Color const faint_fill = with_alpha(p.text, p.strong_fill);
    switch (kind) {
    case ButtonKind::Primary:
        std::move(box).bg(to_hsla(disabled ? faint_fill : accent_color()));
        break;
    case ButtonKind::Destructive:
        std::move(box).bg(to_hsla(disabled ? faint_fill : p.danger));
        break;
    case ButtonKind::Secondary:
        std::move(box).border(1).border_color(to_hsla(with_alpha(p.text, disabled ? p.divider : p.control_border)));
        break;
    case ButtonKind::DestructiveOutline:
        std::move(box).border(1).border_color(to_hsla(disabled ? with_alpha(p.text, p.divider) : p.danger));
        break;
    case ButtonKind::Compact:
    case ButtonKind::Quiet:
    case ButtonKind::QuietDestructive:
        break;
    }

    if (!disabled) {
        std::move(box)
            .cursor(gui::Cursor::PointingHand)
            .hover([&](gui::StyleBuilder& s) {
                s.text_color(to_hsla(colors.hover_text)).bg(to_hsla(colors.hover_background));
            })
            .active([&](gui::StyleBuilder& s) { s.bg(to_hsla(colors.pressed_background)); });
        if (button.m_on_click)
            std::move(box).on_click(std::move(*button.m_on_click));
    }

    if (button.m_tooltip)
        std::move(box).tooltip(std::move(*button.m_tooltip));

    if (icon) {
        auto image
            = gui::svg_icon(icon_document(*icon)).size(gui::px(len.lead)).flex_none().text_color(to_hsla(colors.lead));
        if (!disabled && kind != ButtonKind::Primary && kind != ButtonKind::Destructive)
            std::move(image).group_hover(
                *group, [&](gui::StyleBuilder& s) { s.text_color(to_hsla(colors.hover_text)); });
        std::move(box).child(std::move(image));
    } else if (button.m_lead) {
        std::move(box).child(shield(len.lead));
    }
    std::move(box).child(gui::div().min_w(gui::px(0)).truncate().child(button.m_label));
    std::move(box).style(button.m_style);

    if (button.m_focusable || button.m_focus)
        return focusable_box(std::move(box), button.m_focusable && !disabled, std::move(button.m_focus));
    return gui::into_any_element(std::move(box));
}

} // namespace vumo::ui
