#include "ui/components/dialog_buttons.h"

#include "gui/element/div.h"
#include "ui/theme/theme.h"

#include <utility>

namespace vumo::ui {

DialogButtons::DialogButtons(Button cancel, Button confirm)
    : m_cancel(std::move(cancel))
    , m_confirm(std::move(confirm))
{
}

DialogButtons&& DialogButtons::danger(bool on) { return m_danger = on, std::move(*this); }

DialogButtons&& DialogButtons::leading(gui::AnyElement element)
{
    m_leading.push_back(std::move(element));
    return std::move(*this);
}

gui::AnyElement DialogButtons::into_element() && { return render_dialog_buttons(std::move(*this)); }

gui::AnyElement render_dialog_buttons(DialogButtons row)
{
    bool const has_leading = !row.m_leading.empty();
    auto box = gui::div()
                   .key_context("VumoDialogButtons")
                   .pt(gui::px(scaled_px(8)))
                   .flex()
                   .flex_row()
                   .items_center()
                   .justify_end()
                   .gap(gui::px(scaled_px(8)));
    for (auto& element : row.m_leading)
        std::move(box).child(std::move(element));
    // Takes the free room, so the leading elements sit at the start and the buttons at the end.
    if (has_leading)
        std::move(box).child(gui::div().flex_1());
    std::move(box)
        .child(std::move(row.m_cancel).large(true).focusable(true).kind(ButtonKind::Secondary))
        .child(std::move(row.m_confirm)
                   .large(true)
                   .focusable(true)
                   .kind(row.m_danger ? ButtonKind::Destructive : ButtonKind::Primary));
    std::move(box).style(row.m_style);
    return gui::into_any_element(std::move(box));
}

} // namespace vumo::ui
