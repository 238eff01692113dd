#pragma once

// The modal dialog: a veil that dims what lies beneath and a raised panel centred on it, holding
// the title, an optional message, the body and an optional footer (as a rule a DialogButtons
// row). The owner builds it anew on every frame and decides everything that lasts: whether it
// shows, which control has the focus, and when it closes. A closing dialog is rendered with a
// leaving id for as long as it fades out; then the owner stops rendering it.
//
//     Dialog("settings-reset-dialog", title)
//         .message(text)
//         .key_context("SettingsResetDialog")
//         .track_focus(m_reset_focus)
//         .footer(DialogButtons(cancel, confirm).danger(true).into_element())
//
// The veil declares the key context "VumoDialog" around the owner's own; with a focus handle the
// panel answers dialog::DialogNext and dialog::DialogPrev by moving the focus within itself.
// Escape and Enter belong to the owner's context. UI thread only.

#include "gui/element/div.h"
#include "gui/element/element.h"
#include "gui/element/element_id.h"
#include "gui/element/style.h"
#include "gui/element/styled.h"
#include "gui/forward.h"
#include "gui/input/focus.h"
#include "gui/keys/key_context.h"
#include "gui/layout/geometry.h"
#include "gui/window/mouse_event.h"
#include "platform/shared_string.h"
#include "ui/components/dialog_actions.h"

#include <functional>
#include <optional>
#include <vector>

namespace vumo::ui {

using DismissListener = std::move_only_function<void(gui::MouseDownEvent const&, gui::Window&, gui::App&)>;

class Dialog : public gui::Styled<Dialog> {
public:
    // The panel's element id is `id`; the veil's is `id` followed by "-veil".
    Dialog(SharedString id, SharedString title);

    // A secondary line below the title.
    Dialog&& message(SharedString text);
    // The owner's key context, inside "VumoDialog": where it binds Escape and Enter.
    Dialog&& key_context(gui::KeyContext context);
    // The panel tracks the handle: focus given to it lands on the panel, focus anywhere inside
    // the panel lies within it, and Tab and Shift+Tab keep the focus inside.
    Dialog&& track_focus(gui::FocusHandle const& handle);
    Dialog&& child(gui::AnyElement element);
    Dialog&& children(std::vector<gui::AnyElement> elements);
    // Drawn last in the panel.
    Dialog&& footer(gui::AnyElement element);
    // A left press on the veil beside the panel.
    Dialog&& on_dismiss(DismissListener listener);
    // For a dialog that covers a whole window: the veil takes exactly this size (logical pixels,
    // not scaled) and keeps the window's top strip for moving the window.
    Dialog&& window_size(gui::Size size);
    Dialog&& alert(bool on);
    // 520 wide instead of 420.
    Dialog&& wide(bool on);
    // Whether the dialog fades in when first shown (the default).
    Dialog&& appear(bool on);
    // The dialog is closing: it fades out under this id and nothing in it reacts any more.
    Dialog&& leaving(gui::ElementId id);

    // Changes over the panel's own style.
    gui::StyleRefinement& style_refinement() { return m_panel.style_refinement(); }
    gui::AnyElement into_element() &&;

private:
    friend gui::AnyElement render_dialog(Dialog dialog);

    std::vector<gui::AnyElement> m_children;
    std::optional<gui::FocusHandle> m_focus;
    gui::ElementId m_veil_id;
    std::optional<gui::ElementId> m_leaving_id;
    SharedString m_title;
    std::optional<SharedString> m_message;
    gui::Div m_panel;
    std::optional<gui::AnyElement> m_footer;
    std::optional<DismissListener> m_on_dismiss;
    std::optional<gui::Size> m_window_size;
    bool m_alert = false;
    bool m_wide = false;
    bool m_appear = true;
};

// The veil with the panel, inside its fade when motion is on.
gui::AnyElement render_dialog(Dialog dialog);

enum class FocusStep : uint8_t {
    Forward,
    Backward,
};

// Moves the focus to the next (previous) stop of the window's tab order that lies within
// `dialog`, passing over the stops outside it; to the dialog's own element when it holds none.
void step_dialog_focus(gui::FocusHandle const& dialog, FocusStep step, gui::Window& window);

} // namespace vumo::ui
