#include "ui/components/segment_button.h"

#include "gui/element/div.h"
#include "gui/element/picture.h"
#include "ui/components/focusable.h"
#include "ui/theme/colors.h"

#include <utility>

namespace vumo::ui {

SegmentButton::SegmentButton(gui::ElementId id, Icon icon, SharedString label, bool selected)
    : id(std::move(id))
    , label(std::move(label))
    , icon(icon)
    , selected(selected)
{
}

gui::AnyElement SegmentButton::into_element() && { return render_segment_button(std::move(*this)); }

gui::AnyElement render_segment_button(SegmentButton segment)
{
    Palette const& p = current_palette();
    bool const disabled = segment.disabled;
    SharedString const group = segment.group_name ? *segment.group_name : SharedString(segment.id.to_string());

    auto box = gui::div()
                   .id(segment.id)
                   .a11y({ .role = gui::Role::Button,
                       .name = segment.label,
                       .disabled = gui::a11y_client_active() && disabled })
                   .group(group)
                   .flex()
                   .flex_row()
                   .flex_none()
                   .items_center()
                   .h(gui::px(scaled_px(26)))
                   .pl(gui::px(scaled_px(6)))
                   .pr(gui::px(scaled_px(6)))
                   .rounded(scaled_px(8));
    bool const focusable = segment.focusable && !disabled;
    if (focusable)
        std::move(box).focus_visible([](gui::StyleBuilder& s) { s.shadow({ focus_ring_shadow() }); });
    if (segment.selected)
        std::move(box).bg(to_hsla(with_alpha(p.text, p.subtle_fill)));
    if (!disabled) {
        std::move(box).cursor(gui::Cursor::PointingHand);
        if (!segment.selected)
            std::move(box)
                .hover([&](gui::StyleBuilder& s) { s.bg(to_hsla(with_alpha(p.text, p.control_fill))); })
                .active([&](gui::StyleBuilder& s) { s.bg(to_hsla(with_alpha(p.text, p.subtle_fill))); });
        if (segment.on_click)
            std::move(box).on_click(
                [asked = !segment.selected, listener = std::move(*segment.on_click)](gui::ClickEvent const&,
                    gui::Window& window, gui::App& app) mutable { listener(asked, window, app); });
    }
    Color const icon_color = disabled ? with_alpha(p.text, p.faint_text)
        : segment.selected            ? p.text
                                      : with_alpha(p.text, p.muted_text);
    std::move(box).child(gui::svg_icon(icon_document(segment.icon))
                             .size(gui::px(scaled_px(16)))
                             .flex_none()
                             .text_color(to_hsla(icon_color)));
    std::move(box).style(segment.style);
    if (focusable)
        return focusable_box(std::move(box), true, {});
    return gui::into_any_element(std::move(box));
}

} // namespace vumo::ui
