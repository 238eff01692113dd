#include "ui/components/menu_row.h"

#include "gui/element/div.h"
#include "gui/element/picture.h"
#include "ui/theme/colors.h"

#include <numbers>
#include <utility>

namespace vumo::ui {

MenuRow::MenuRow(gui::ElementId id, SharedString label)
    : m_id(std::move(id))
    , m_label(std::move(label))
{
}

MenuRow::MenuRow(SharedString name, uint64_t index, std::string label)
    : m_id(std::move(name), index)
    , m_label(SharedString(std::move(label)))
{
}

MenuRow&& MenuRow::label_element(gui::AnyElement element)
{
    return m_label_element = std::move(element), std::move(*this);
}
MenuRow&& MenuRow::detail(SharedString text) { return m_detail = std::move(text), std::move(*this); }
MenuRow&& MenuRow::shortcut(SharedString text) { return m_shortcut = std::move(text), std::move(*this); }
MenuRow&& MenuRow::leading(gui::AnyElement element) { return m_leading = std::move(element), std::move(*this); }
MenuRow&& MenuRow::icon(Icon icon) { return m_icon = icon, std::move(*this); }
MenuRow&& MenuRow::on_click(gui::ClickListener listener) { return m_on_click = std::move(listener), std::move(*this); }
MenuRow&& MenuRow::tooltip(gui::TooltipBuilder builder) { return m_tooltip = std::move(builder), std::move(*this); }
MenuRow&& MenuRow::leading_slot(bool on) { return m_leading_slot = on, std::move(*this); }
MenuRow&& MenuRow::checked(bool on) { return m_checked = on, std::move(*this); }
MenuRow&& MenuRow::bold(bool on) { return m_bold = on, std::move(*this); }
MenuRow&& MenuRow::danger(bool on) { return m_danger = on, std::move(*this); }
MenuRow&& MenuRow::disabled(bool on) { return m_disabled = on, std::move(*this); }
MenuRow&& MenuRow::highlighted(bool on) { return m_highlighted = on, std::move(*this); }
MenuRow&& MenuRow::chevron(MenuChevron chevron) { return m_chevron = chevron, std::move(*this); }

MenuRow&& MenuRow::child(gui::AnyElement element)
{
    m_children.push_back(std::move(element));
    return std::move(*this);
}

MenuRow&& MenuRow::children(std::vector<gui::AnyElement> elements)
{
    for (auto& element : elements)
        m_children.push_back(std::move(element));
    return std::move(*this);
}

gui::AnyElement MenuRow::into_element() && { return render_menu_row(std::move(*this)); }

gui::AnyElement render_menu_row(MenuRow row)
{
    Palette const& p = current_palette();
    bool const disabled = row.m_disabled;
    auto text_at = [&](float opacity) { return to_hsla(with_alpha(p.text, opacity)); };
    gui::Hsla const faint = text_at(p.faint_text);
    gui::Hsla const icon_color = disabled ? faint : text_at(p.secondary_text);
    float const icon_side = scaled_px(16);
    auto image = [&](Icon icon) {
        return gui::svg_icon(icon_document(icon)).size(gui::px(icon_side)).flex_none().text_color(icon_color);
    };

    // Only a checked row is a toggle: a plain command row has no state to report.
    gui::A11y a11y { .role = gui::Role::MenuItem,
        .toggled = row.m_checked ? std::optional(gui::Toggled::True) : std::nullopt,
        .active_descendant = row.m_highlighted,
        .shortcut = row.m_shortcut };
    if (gui::a11y_client_active()) {
        a11y.name = row.m_label;
        a11y.disabled = disabled;
    }
    auto box = gui::div()
                   .id(row.m_id)
                   .h(gui::px(scaled_px(30)))
                   .ml(gui::px(scaled_px(4)))
                   .mr(gui::px(scaled_px(4)))
                   .pl(gui::px(scaled_px(8)))
                   .pr(gui::px(scaled_px(8)))
                   .flex()
                   .flex_row()
                   .flex_none()
                   .items_center()
                   .gap(gui::px(scaled_px(8)))
                   .rounded(scaled_px(8))
                   .a11y(std::move(a11y));

    if (disabled) {
        // A disabled row takes no click and shows no fill; the caller's callback is dropped.
        std::move(box).text_color(faint);
    } else {
        if (row.m_danger)
            std::move(box).text_color(to_hsla(p.danger));
        if (row.m_highlighted)
            std::move(box).bg(text_at(p.subtle_fill));
        std::move(box)
            .cursor(gui::Cursor::PointingHand)
            .hover([&](gui::StyleBuilder& s) { s.bg(text_at(p.control_fill)); })
            .active([&](gui::StyleBuilder& s) { s.bg(text_at(p.subtle_fill)); });
        if (row.m_on_click)
            std::move(box).on_click(std::move(*row.m_on_click));
    }
    if (row.m_tooltip)
        std::move(box).tooltip(std::move(*row.m_tooltip));

    // The slot keeps labels of rows with and without a mark in one column.
    if (row.m_leading_slot) {
        auto slot = gui::div().size(gui::px(icon_side)).flex_none().flex().items_center().justify_center();
        if (row.m_checked) {
            std::move(slot).child(image(Icon::Check));
        } else {
            if (row.m_leading)
                std::move(slot).child(std::move(*row.m_leading));
            if (row.m_icon)
                std::move(slot).child(image(*row.m_icon));
        }
        std::move(box).child(std::move(slot));
    }

    auto label = gui::div();
    if (row.m_detail)
        std::move(label).flex_none();
    else
        std::move(label).flex_1().min_w(gui::px(0)).truncate();
    if (row.m_bold)
        std::move(label).font_weight(gui::FontWeight::Semibold);
    if (row.m_label_element)
        std::move(label).child(std::move(*row.m_label_element));
    else
        std::move(label).child(row.m_label);
    std::move(box).child(std::move(label));

    gui::Length const small_text = gui::px(scaled_px(12));
    if (row.m_detail)
        std::move(box).child(gui::div()
                                 .min_w(gui::px(0))
                                 .max_w(gui::px(scaled_px(320)))
                                 .truncate()
                                 .text_size(small_text)
                                 .text_color(disabled ? faint : text_at(p.secondary_text))
                                 .child(std::move(*row.m_detail)));
    gui::Hsla const muted = disabled ? faint : text_at(p.muted_text);
    if (row.m_shortcut)
        std::move(box).child(gui::div()
                                 .flex_none()
                                 .pl(gui::px(scaled_px(16)))
                                 .text_size(small_text)
                                 .text_color(muted)
                                 .child(std::move(*row.m_shortcut)));
    for (auto& element : row.m_children)
        std::move(box).child(std::move(element));
    if (row.m_chevron) {
        auto arrow
            = gui::svg_icon(icon_document(Icon::ChevronRight)).size(gui::px(icon_side)).flex_none().text_color(muted);
        if (*row.m_chevron == MenuChevron::Left)
            std::move(arrow).rotate(std::numbers::pi_v<float>);
        std::move(box).child(std::move(arrow));
    }

    std::move(box).style(row.m_style);
    return gui::into_any_element(std::move(box));
}

} // namespace vumo::ui
