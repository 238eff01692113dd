#pragma once

// The row of buttons at the foot of a dialog: optional elements at its start, then the
// cancelling and the confirming button at its end. Both buttons are drawn large and take the
// keyboard focus whatever the caller set; the cancelling one is outlined, the confirming one
// filled with the accent, or with the danger colour when the action destroys something.
//
// The row declares the key context "VumoDialogButtons", where the default keymap leaves Enter to
// the focused button: Enter on the cancel button cancels even where the dialog binds Enter to
// its confirming action.
//
//     Dialog(...).footer(DialogButtons(Button("reset-cancel", cancel).on_click(...),
//                                      Button("reset-confirm", reset).on_click(...))
//                            .danger(true)
//                            .into_element())

#include "gui/element/element.h"
#include "gui/element/style.h"
#include "gui/element/styled.h"
#include "ui/components/button.h"

#include <vector>

namespace vumo::ui {

class DialogButtons : public gui::Styled<DialogButtons> {
public:
    DialogButtons(Button cancel, Button confirm);

    // The confirming action destroys something.
    DialogButtons&& danger(bool on);
    // Appends an element at the row's start, before the buttons.
    DialogButtons&& leading(gui::AnyElement element);

    gui::StyleRefinement& style_refinement() { return m_style; }
    gui::AnyElement into_element() &&;

private:
    friend gui::AnyElement render_dialog_buttons(DialogButtons row);

    Button m_cancel;
    Button m_confirm;
    gui::StyleRefinement m_style;
    std::vector<gui::AnyElement> m_leading;
    bool m_danger = false;
};

gui::AnyElement render_dialog_buttons(DialogButtons row);

} // namespace vumo::ui
