#include "ui/components/dropdown.h"

#include "gui/anim/animation.h"
#include "gui/element/div.h"
#include "gui/element/picture.h"
#include "gui/element/text.h"
#include "ui/icons/icons.h"
#include "ui/motion/motion.h"
#include "ui/surfaces/surfaces.h"
#include "ui/theme/colors.h"
#include "ui/theme/theme.h"
#include "ui/theme/ui_font.h"

#include <algorithm>
#include <chrono>

namespace vumo::ui {

namespace {

gui::Length spx(float n) { return gui::px(scaled_px(n)); }

gui::Hsla text_at(float opacity) { return to_hsla(with_alpha(current_palette().text, opacity)); }

} // namespace

Dropdown::Dropdown(gui::ElementId id)
    : id(std::move(id))
{
}

gui::AnyElement Dropdown::into_element() && { return render_dropdown(std::move(*this)); }

gui::AnyElement render_dropdown(Dropdown dropdown)
{
    gui::StyleRefinement const style = dropdown.style;
    // The owner's style still comes last, over the interface font.
    auto surface
        = apply_ui_font(list_surface({ std::move(dropdown.style), std::move(dropdown.children), std::move(dropdown.id),
                            std::move(dropdown.label), dropdown.option_count, dropdown.scrollable }))
              .style(style);
    if (!animations_enabled())
        return gui::into_any_element(std::move(surface));
    if (!dropdown.leaving)
        return gui::into_any_element(
            gui::with_animation(std::move(surface), "dropdown-appear", popup_appear_animation(),
                [](gui::Div list, float p) { return std::move(list).opacity(std::clamp(p, 0.0f, 1.0f)); }));
    auto fading
        = gui::with_animation(std::move(surface), *dropdown.leaving, fade_animation(), [](gui::Div list, float p) {
              return std::move(list).opacity(std::clamp(1 - p, 0.0f, 1.0f)).left(gui::px(0)).top(gui::px(0));
          });
    // While the list fades, the pointer meets the cover, not the rows: a click on a closing list
    // picks nothing.
    return gui::into_any_element(gui::div().relative().child(std::move(fading)).child(leaving_cover()));
}

DropdownOption::DropdownOption(gui::ElementId id, SharedString label)
    : id(std::move(id))
    , label(std::move(label))
{
}

gui::AnyElement DropdownOption::into_element() && { return render_dropdown_option(std::move(*this)); }

gui::AnyElement render_dropdown_option(DropdownOption option)
{
    Palette const& palette = current_palette();
    // Owners count rows from 0; clients count from 1.
    gui::A11y a11y {
        .role = gui::Role::ListBoxOption, .selected = option.selected, .active_descendant = option.active_descendant
    };
    if (option.set_position) {
        a11y.pos_in_set = option.set_position->first + 1;
        a11y.set_size = option.set_position->second;
    }
    if (gui::a11y_client_active())
        a11y.name = option.label;
    auto row = gui::div()
                   .id(std::move(option.id))
                   .flex_none()
                   .h(spx(30))
                   .ml(spx(4))
                   .mr(spx(4))
                   .pl(spx(8))
                   .pr(spx(16))
                   .flex_row()
                   .items_center()
                   .gap(spx(8))
                   .rounded(scaled_px(8))
                   .whitespace_nowrap()
                   .a11y(std::move(a11y))
                   .cursor(gui::Cursor::PointingHand)
                   .hover([&](gui::StyleBuilder& b) { b.bg(text_at(palette.control_fill)); })
                   .active([&](gui::StyleBuilder& b) { b.bg(text_at(palette.subtle_fill)); });
    if (option.selected)
        std::move(row).font_weight(gui::FontWeight::Semibold);
    if (option.highlighted)
        std::move(row).bg(text_at(palette.subtle_fill));

    // Every row keeps the mark's place, so that all labels start at the same x.
    Color const mark = option.selected ? accent_color() : with_alpha(palette.text, 0);
    std::move(row).child(gui::svg_icon(icon_document(Icon::Check)).size(spx(16)).flex_none().text_color(to_hsla(mark)));
    if (option.label_element)
        std::move(row).child(std::move(*option.label_element));
    else
        std::move(row).child(gui::div().id("label").min_w(gui::px(0)).truncate().child(std::move(option.label)));

    if (option.on_click)
        std::move(row).on_click(std::move(*option.on_click));
    return gui::into_any_element(std::move(row).style(option.style));
}

} // namespace vumo::ui
