#include "ui/components/icon_button.h"

#include "gui/element/div.h"
#include "gui/element/picture.h"
#include "ui/components/focusable.h"
#include "ui/components/group_pressed.h"
#include "ui/components/text_tooltip.h"
#include "ui/theme/colors.h"

#include <utility>

namespace vumo::ui {

namespace {

struct Lengths {
    float side, radius, icon;
};

Lengths lengths_of(IconButtonSize size)
{
    switch (size) {
    case IconButtonSize::XSmall:
        return { scaled_px(20), scaled_px(4), scaled_px(12) };
    case IconButtonSize::Small:
        return { scaled_px(24), scaled_px(4), scaled_px(16) };
    case IconButtonSize::Medium:
        return { scaled_px(26), scaled_px(8), scaled_px(16) };
    case IconButtonSize::Large:
        break;
    }
    return { scaled_px(32), scaled_px(8), scaled_px(16) };
}

} // namespace

IconButton::IconButton(gui::ElementId id, Icon icon, std::string label)
    : m_id(std::move(id))
    , m_label(SharedString(std::move(label)))
    , m_icon(icon)
{
}

IconButton&& IconButton::size(IconButtonSize size) { return m_size = size, std::move(*this); }
IconButton&& IconButton::color(Color color) { return m_color = color, std::move(*this); }
IconButton&& IconButton::rotation(float radians) { return m_rotation = radians, std::move(*this); }
IconButton&& IconButton::group_name(SharedString name) { return m_group_name = std::move(name), std::move(*this); }
IconButton&& IconButton::quiet(bool on) { return m_quiet = on, std::move(*this); }
IconButton&& IconButton::destructive(bool on) { return m_destructive = on, std::move(*this); }
IconButton&& IconButton::selected(bool on) { return m_selected = on, std::move(*this); }
IconButton&& IconButton::disabled(bool on) { return m_disabled = on, std::move(*this); }
IconButton&& IconButton::focusable(bool on) { return m_focusable = on, std::move(*this); }
IconButton&& IconButton::expanded(bool on) { return m_expanded = on, std::move(*this); }
IconButton&& IconButton::on_click(gui::ClickListener listener)
{
    return m_on_click = std::move(listener), std::move(*this);
}
IconButton&& IconButton::tooltip(gui::TooltipBuilder builder)
{
    return m_tooltip = std::move(builder), std::move(*this);
}
IconButton&& IconButton::tooltip(SharedString text) { return tooltip(text_tooltip(std::move(text))); }

gui::AnyElement IconButton::into_element() && { return render_icon_button(std::move(*this)); }

gui::AnyElement render_icon_button(IconButton button)
{
    bool const disabled = button.m_disabled;
    Lengths const len = lengths_of(button.m_size);
    Palette const& p = current_palette();

    std::optional<SharedString> group;
    if (!disabled)
        group = SharedString("icon-button-"
            + (button.m_group_name ? std::string(button.m_group_name->view()) : button.m_id.to_string()));
    Color const hover_color = button.m_destructive ? p.danger : p.text;
    Color icon_color = with_alpha(p.text, p.secondary_text);
    if (disabled)
        icon_color = with_alpha(p.text, p.faint_text);
    else if (button.m_selected)
        icon_color = p.text;
    else if (button.m_color)
        icon_color = *button.m_color;

    auto box = gui::div()
                   .id(button.m_id)
                   .w(gui::px(len.side))
                   .h(gui::px(len.side))
                   .flex_none()
                   .flex()
                   .items_center()
                   .justify_center()
                   .rounded(len.radius)
                   .focus_visible([&](gui::StyleBuilder& s) { s.shadow({ focus_ring_shadow() }); });
    std::move(box).a11y({ .role = gui::Role::Button,
        .name = button.m_label,
        .expanded = button.m_expanded,
        .disabled = gui::a11y_client_active() && button.m_disabled });
    if (group)
        std::move(box).group(*group);
    if (button.m_selected)
        std::move(box).bg(to_hsla(with_alpha(p.text, p.subtle_fill)));
    if (!disabled) {
        Color const hover = with_alpha(p.text, button.m_quiet ? p.control_fill : p.subtle_fill);
        std::move(box)
            .cursor(gui::Cursor::PointingHand)
            .hover([&](gui::StyleBuilder& s) { s.bg(to_hsla(hover)); })
            .active([&](gui::StyleBuilder& s) { s.bg(to_hsla(with_alpha(p.text, p.subtle_fill))); });
        if (button.m_on_click)
            std::move(box).on_click(std::move(*button.m_on_click));
    }

    auto icon = gui::svg_icon(icon_document(button.m_icon))
                    .id("icon")
                    .size(gui::px(len.icon))
                    .flex_none()
                    .text_color(to_hsla(icon_color));
    if (button.m_rotation)
        std::move(icon).rotate(*button.m_rotation);
    if (group && (button.m_quiet || button.m_destructive))
        std::move(icon).group_hover(*group, [&](gui::StyleBuilder& s) { s.text_color(to_hsla(hover_color)); });
    if (group) {
        gui::StyleBuilder pressed;
        pressed.text_color(to_hsla(hover_color));
        std::move(box).child(group_pressed(std::move(icon), *group, pressed.take()));
    } else {
        std::move(box).child(std::move(icon));
    }
    if (button.m_tooltip)
        std::move(box).tooltip(std::move(*button.m_tooltip));
    std::move(box).style(button.m_style);

    if (button.m_focusable && !disabled)
        return focusable_box(std::move(box), true, {});
    return gui::into_any_element(std::move(box));
}

} // namespace vumo::ui
