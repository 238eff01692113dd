#include "ui/components/dialog.h"

#include "gui/anim/animation.h"
#include "gui/window/window.h"
#include "ui/components/keyboard_scroll.h"
#include "ui/components/paragraph.h"
#include "ui/motion/motion.h"
#include "ui/surfaces/shadows.h"
#include "ui/theme/colors.h"
#include "ui/theme/ui_font.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

namespace vumo::ui {

namespace {

// Every stop of a window is tried once before the step gives up; a window has far fewer.
constexpr int g_max_focus_steps = 512;

// The height of a whole-window dialog's top strip, which still moves the window.
float drag_strip_height() { return scaled_px(48); }

} // namespace

Dialog::Dialog(SharedString id, SharedString title)
    : m_veil_id(SharedString(std::string(id.view()) + "-veil"))
    , m_title(std::move(title))
{
    std::move(m_panel).id(gui::ElementId(std::move(id)));
}

Dialog&& Dialog::message(SharedString text) { return m_message = std::move(text), std::move(*this); }

Dialog&& Dialog::key_context(gui::KeyContext context)
{
    std::move(m_panel).key_context(std::move(context));
    return std::move(*this);
}

Dialog&& Dialog::track_focus(gui::FocusHandle const& handle) { return m_focus = handle, std::move(*this); }

Dialog&& Dialog::child(gui::AnyElement element)
{
    m_children.push_back(std::move(element));
    return std::move(*this);
}

Dialog&& Dialog::children(std::vector<gui::AnyElement> elements)
{
    for (auto& element : elements)
        m_children.push_back(std::move(element));
    return std::move(*this);
}

Dialog&& Dialog::footer(gui::AnyElement element) { return m_footer = std::move(element), std::move(*this); }
Dialog&& Dialog::on_dismiss(DismissListener listener) { return m_on_dismiss = std::move(listener), std::move(*this); }
Dialog&& Dialog::window_size(gui::Size size) { return m_window_size = size, std::move(*this); }
Dialog&& Dialog::alert(bool on) { return m_alert = on, std::move(*this); }
Dialog&& Dialog::wide(bool on) { return m_wide = on, std::move(*this); }
Dialog&& Dialog::appear(bool on) { return m_appear = on, std::move(*this); }
Dialog&& Dialog::leaving(gui::ElementId id) { return m_leaving_id = std::move(id), std::move(*this); }

gui::AnyElement Dialog::into_element() && { return render_dialog(std::move(*this)); }

gui::AnyElement render_dialog(Dialog dialog)
{
    Palette const& p = current_palette();
    bool const leaving = dialog.m_leaving_id.has_value();

    // The caller's changes go over everything the dialog sets, so take them out first.
    gui::StyleRefinement const caller = std::exchange(dialog.m_panel.style_refinement(), {});
    gui::Div panel = std::move(dialog.m_panel);

    gui::A11y a11y { .role = dialog.m_alert ? gui::Role::AlertDialog : gui::Role::Dialog };
    if (gui::a11y_client_active()) {
        a11y.name = dialog.m_title;
        a11y.description = dialog.m_message;
    }
    std::move(panel).a11y(std::move(a11y));
    if (dialog.m_focus) {
        gui::FocusHandle const& handle = *dialog.m_focus;
        std::move(panel)
            .track_focus(handle)
            .on_action<dialog::DialogNext>([handle](dialog::DialogNext const&, gui::Window& window, gui::App&) {
                step_dialog_focus(handle, FocusStep::Forward, window);
            })
            .on_action<dialog::DialogPrev>([handle](dialog::DialogPrev const&, gui::Window& window, gui::App&) {
                step_dialog_focus(handle, FocusStep::Backward, window);
            });
    }
    std::move(panel)
        .on_mouse_down(gui::MouseButton::Left,
            [](gui::MouseDownEvent const&, gui::Window& window, gui::App&) { window.stop_propagation(); })
        .occlude()
        .w(gui::px(scaled_px(dialog.m_wide ? 520 : 420)))
        .max_w(gui::percent(100))
        .flex()
        .flex_col()
        .p(gui::px(scaled_px(20)))
        .gap(gui::px(scaled_px(12)))
        .rounded(scaled_px(12))
        .bg(to_hsla(panel_background_color()))
        .shadow(overlay_shadows());
    apply_ui_font(std::move(panel))
        .text_size(gui::px(scaled_px(14)))
        .text_color(to_hsla(p.text))
        .child(gui::div()
                   .flex_none()
                   .text_size(gui::px(scaled_px(15)))
                   .font_weight(gui::FontWeight::Semibold)
                   .text_color(to_hsla(p.text))
                   .child(std::move(dialog.m_title)));
    if (dialog.m_message)
        std::move(panel).child(gui::div()
                                   .flex_none()
                                   .text_color(to_hsla(with_alpha(p.text, p.secondary_text)))
                                   .child(paragraph(std::move(*dialog.m_message))));
    for (auto& element : dialog.m_children)
        std::move(panel).child(std::move(element));
    if (dialog.m_footer)
        std::move(panel).child(std::move(*dialog.m_footer));
    std::move(panel).style(caller);

    auto veil = gui::div()
                    .id(dialog.m_veil_id)
                    .key_context("VumoDialog")
                    .p(gui::px(scaled_px(16)))
                    .flex()
                    .flex_row()
                    .items_center()
                    .justify_center()
                    .bg(to_hsla(with_alpha(shadow_color(), 0.32f)));
    if (dialog.m_window_size)
        std::move(veil).w(gui::px(dialog.m_window_size->width)).h(gui::px(dialog.m_window_size->height));
    else
        std::move(veil).absolute().inset(gui::px(0));

    if (leaving) {
        // The panel stays in sight while it fades, but a cover takes every press and hover over
        // it; beside it the window beneath already reacts.
        std::move(veil).child(
            gui::div().relative().max_w(gui::percent(100)).child(std::move(panel)).child(leaving_cover()));
    } else {
        std::move(veil).occlude().on_scroll_wheel(
            [](gui::ScrollWheelEvent const&, gui::Window& window, gui::App&) { window.stop_propagation(); });
        bool const whole_window = dialog.m_window_size.has_value();
        if (dialog.m_on_dismiss) {
            // Where the veil lies, for telling a press on the window's top strip from one below.
            auto top = std::make_shared<float>(0.0f);
            std::move(veil)
                .on_layout([top](gui::Bounds bounds, gui::Window&, gui::App&) { *top = bounds.origin.y; })
                .on_mouse_down(gui::MouseButton::Left,
                    [top, whole_window, dismiss = std::move(*dialog.m_on_dismiss)](
                        gui::MouseDownEvent const& event, gui::Window& window, gui::App& app) mutable {
                        if (whole_window && event.position.y - *top < drag_strip_height())
                            return;
                        dismiss(event, window, app);
                    });
        }
        if (whole_window)
            std::move(veil).child(gui::div()
                                      .id("dialog-drag-strip")
                                      .absolute()
                                      .top(gui::px(0))
                                      .left(gui::px(0))
                                      .right(gui::px(0))
                                      .h(gui::px(drag_strip_height()))
                                      .window_control_area(gui::WindowControl::Drag));
        std::move(veil).child(std::move(panel));
    }

    if (!animations_enabled())
        return gui::into_any_element(std::move(veil));
    if (leaving)
        return gui::into_any_element(gui::with_animation(
            std::move(veil), std::move(*dialog.m_leaving_id), fade_animation(), [](gui::Div veil, float progress) {
                return std::move(veil).opacity(std::clamp(1 - progress, 0.0f, 1.0f)).top(gui::px(0)).left(gui::px(0));
            }));
    if (dialog.m_appear)
        return gui::into_any_element(gui::with_animation(
            std::move(veil), "dialog-appear", panel_appear_animation(), [](gui::Div veil, float progress) {
                return std::move(veil).opacity(std::clamp(progress, 0.0f, 1.0f)).top(gui::px(0)).left(gui::px(0));
            }));
    return gui::into_any_element(std::move(veil));
}

void step_dialog_focus(gui::FocusHandle const& dialog, FocusStep step, gui::Window& window)
{
    gui::Keyboard& keyboard = window.keyboard();
    bool const had_focus = keyboard.focused_node().has_value();
    // Back here, the whole order was tried. Without focus at the start the first stop reached
    // stands in for it.
    std::optional<gui::FocusId> start = had_focus ? keyboard.focused() : std::nullopt;
    for (int i = 0; i < g_max_focus_steps; ++i) {
        bool const moved = step == FocusStep::Forward ? window.focus_next() : window.focus_prev();
        if (!moved || keyboard.contains_focused(dialog))
            break;
        if (!keyboard.focused_node()) {
            if (!had_focus)
                break;
            continue;
        }
        if (keyboard.focused() == start)
            break;
        if (!start)
            start = keyboard.focused();
    }
    // The control that now has the focus is scrolled into view when it is next laid out. The
    // panel itself is not marked: it takes no part in that, and a mark left standing would
    // scroll whatever the pointer focuses next.
    if (!keyboard.contains_focused(dialog))
        window.focus(dialog);
    else if (!keyboard.is_focused(dialog))
        mark_keyboard_focus_move();
    window.refresh();
}

} // namespace vumo::ui
