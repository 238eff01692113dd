#include "app/workspace/settings_panel/rows.h"

#include "gui/element/div.h"
#include "gui/element/picture.h"
#include "gui/element/style.h"
#include "gui/layout/layout_engine.h"
#include "gui/text/text_system.h"
#include "ui/components/paragraph.h"
#include "ui/icons/icons.h"
#include "ui/theme/colors.h"

#include <algorithm>
#include <memory>
#include <numbers>
#include <utility>

namespace vumo::app {

namespace {

gui::Length spx(float n) { return gui::px(ui::scaled_px(n)); }

gui::Hsla text_at(float opacity) { return ui::to_hsla(ui::with_alpha(ui::current_palette().text, opacity)); }

// The title over the description, taking the row's free width.
gui::Div title_block(SharedString title, std::optional<SharedString> description)
{
    auto block = gui::div().flex().flex_col().flex_1().min_w(gui::px(0)).gap(spx(2));
    std::move(block).child(gui::div().text_size(spx(14)).child(std::move(title)));
    if (description)
        std::move(block).child(gui::div()
                                   .text_size(spx(12))
                                   .text_color(text_at(ui::current_palette().secondary_text))
                                   .child(ui::paragraph(std::move(*description))));
    return block;
}

} // namespace

gui::AnyElement titled_settings_row(
    SharedString title, std::optional<SharedString> description, gui::AnyElement control)
{
    return gui::into_any_element(
        gui::div()
            .flex()
            .flex_row()
            .items_center()
            .gap(spx(16))
            .min_h(spx(56))
            .p_x(spx(16))
            .p_y(spx(10))
            .child(title_block(std::move(title), std::move(description)))
            .child(gui::div().flex().flex_row().items_center().gap(spx(8)).flex_none().child(std::move(control))));
}

gui::AnyElement expandable_settings_group(ExpandableGroup group)
{
    ui::Palette const& p = ui::current_palette();
    float const icon_side = ui::scaled_px(20);
    auto chevron = gui::svg_icon(ui::icon_document(ui::Icon::ChevronRight))
                       .size(spx(16))
                       .flex_none()
                       .text_color(text_at(p.muted_text));
    // The chevron points down while the group is open.
    if (group.open)
        std::move(chevron).rotate(std::numbers::pi_v<float> / 2);

    auto summary = gui::div()
                       .flex_none()
                       .text_size(gui::px(group.summary_size))
                       .text_color(ui::to_hsla(group.summary_colour))
                       .child(SharedString(group.summary));

    auto header = gui::div()
                      .id(gui::ElementId(std::string_view(group.id)))
                      .flex()
                      .flex_row()
                      .items_center()
                      .gap(spx(12))
                      .min_h(spx(64))
                      .p_x(spx(16))
                      .p_y(spx(10))
                      .cursor(gui::Cursor::PointingHand)
                      .hover([&](gui::StyleBuilder& s) { s.bg(text_at(p.control_fill)); })
                      .child(gui::svg_icon(ui::icon_document(group.icon))
                                 .size(gui::px(icon_side))
                                 .flex_none()
                                 .text_color(text_at(p.secondary_text)))
                      .child(title_block(SharedString(group.title), SharedString(group.description)))
                      .child(std::move(summary))
                      .child(std::move(chevron));
    if (group.on_toggle)
        std::move(header).on_click([toggle = std::move(group.on_toggle)](gui::ClickEvent const&, gui::Window& window,
                                       gui::App& app) { toggle(window, app); });

    auto box = gui::div()
                   .flex()
                   .flex_col()
                   .rounded(ui::scaled_px(8))
                   .border(1)
                   .border_color(text_at(p.divider))
                   .bg(ui::to_hsla(ui::surface_color()))
                   .overflow_hidden()
                   .child(std::move(header));
    if (group.open && group.body)
        std::move(box).child(gui::div()
                                 .id(gui::ElementId(std::string_view(group.id + "-body")))
                                 .flex()
                                 .flex_col()
                                 .border_t(1)
                                 .border_color(text_at(p.divider))
                                 .child(std::move(*group.body)));
    return gui::into_any_element(std::move(box));
}

} // namespace vumo::app
