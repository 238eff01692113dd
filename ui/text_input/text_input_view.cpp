// The field's render: its root element with the key context, focus, the action and pointer
// listeners and its accessibility role; the line element inside it; and, while the edit menu is
// open, the menu's bookkeeping (its window observers and its popup) and the scrim over the window
// that closes it.

#include "gui/a11y/a11y.h"
#include "gui/element/anchored.h"
#include "gui/element/deferred.h"
#include "gui/element/div.h"
#include "gui/window/window.h"
#include "gui/window/window_host.h"
#include "ui/components/keyboard_scroll.h"
#include "ui/text_input/edit_menu.h"
#include "ui/text_input/text_input.h"
#include "ui/text_input/text_input_actions.h"
#include "ui/text_input/text_input_element.h"

#include <utility>

namespace vumo::ui {

namespace {

using Weak = gui::WeakEntity<TextInput>;

void close_menu_of(Weak const& weak, gui::App& app)
{
    (void)weak.update(app, [](TextInput& input, gui::Context<TextInput>& cx) { input.close_edit_menu(cx); });
}

gui::WindowObserver close_when_inactive(Weak weak)
{
    return [weak = std::move(weak)](gui::Window& window, gui::App& app) {
        if (!window.is_active())
            close_menu_of(weak, app);
    };
}

// The window's client area on the screen, in its logical pixels.
gui::Point window_origin(gui::Window& window)
{
    gui::WindowHost const* host = window.host();
    if (!host)
        return {};
    gui::ScreenRect const client = host->client_rect();
    float const scale = window.scale_factor();
    return { static_cast<float>(client.x0) / scale, static_cast<float>(client.y0) / scale };
}

// Runs `operation` on the field for action A.
template<class A, class F> void on(gui::Div& root, Weak const& weak, F operation)
{
    std::move(root).on_action<A>([weak, operation](A const&, gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](TextInput& input, gui::Context<TextInput>& cx) { operation(input, cx); });
    });
}

// Up and Down move the open menu's highlight; with the menu closed the key goes on to the
// bindings around the field.
template<class A> void on_menu_move(gui::Div& root, Weak const& weak, bool forward)
{
    std::move(root).on_action<A>([weak, forward](A const&, gui::DispatchControl& control, gui::Window&, gui::App& app) {
        auto const moved = weak.update(
            app, [&](TextInput& input, gui::Context<TextInput>& cx) { return input.move_menu_highlight(forward, cx); });
        if (!moved.value_or(false))
            control.propagate();
    });
}

void add_action_listeners(gui::Div& root, Weak const& weak)
{
    using Cx = gui::Context<TextInput>;
    on<text_input::Backspace>(root, weak, [](TextInput& t, Cx& cx) { t.backspace(cx); });
    on<text_input::Delete>(root, weak, [](TextInput& t, Cx& cx) { t.delete_forward(cx); });
    on<text_input::Left>(root, weak, [](TextInput& t, Cx& cx) { t.left(cx); });
    on<text_input::Right>(root, weak, [](TextInput& t, Cx& cx) { t.right(cx); });
    on<text_input::SelectLeft>(root, weak, [](TextInput& t, Cx& cx) { t.select_left(cx); });
    on<text_input::SelectRight>(root, weak, [](TextInput& t, Cx& cx) { t.select_right(cx); });
    on<text_input::WordLeft>(root, weak, [](TextInput& t, Cx& cx) { t.word_left(cx); });
    on<text_input::WordRight>(root, weak, [](TextInput& t, Cx& cx) { t.word_right(cx); });
    on<text_input::SelectWordLeft>(root, weak, [](TextInput& t, Cx& cx) { t.select_word_left(cx); });
    on<text_input::SelectWordRight>(root, weak, [](TextInput& t, Cx& cx) { t.select_word_right(cx); });
    on<text_input::DeleteWordLeft>(root, weak, [](TextInput& t, Cx& cx) { t.delete_word_left(cx); });
    on<text_input::DeleteWordRight>(root, weak, [](TextInput& t, Cx& cx) { t.delete_word_right(cx); });
    on<text_input::SelectHome>(root, weak, [](TextInput& t, Cx& cx) { t.select_home(cx); });
    on<text_input::SelectEnd>(root, weak, [](TextInput& t, Cx& cx) { t.select_end(cx); });
    on<text_input::SelectAll>(root, weak, [](TextInput& t, Cx& cx) { t.select_all(cx); });
    on<text_input::Home>(root, weak, [](TextInput& t, Cx& cx) { t.home(cx); });
    on<text_input::End>(root, weak, [](TextInput& t, Cx& cx) { t.end(cx); });
    on<text_input::Paste>(root, weak, [](TextInput& t, Cx& cx) { t.paste(cx); });
    on<text_input::Cut>(root, weak, [](TextInput& t, Cx& cx) { t.cut(cx); });
    on<text_input::Copy>(root, weak, [](TextInput& t, Cx& cx) { t.copy(cx); });
    on<text_input::Undo>(root, weak, [](TextInput& t, Cx& cx) { t.undo(cx); });
    on<text_input::Confirm>(root, weak, [](TextInput& t, Cx& cx) { t.confirm(cx); });
    on<text_input::Cancel>(root, weak, [](TextInput& t, Cx& cx) { t.cancel(cx); });
    on<text_input::OpenMenu>(root, weak, [](TextInput& t, Cx& cx) { t.open_menu_at_caret(cx); });
    on_menu_move<text_input::MenuUp>(root, weak, false);
    on_menu_move<text_input::MenuDown>(root, weak, true);
}

void add_pointer_listeners(gui::Div& root, Weak const& weak, gui::FocusHandle const& focus)
{
    std::move(root)
        .on_mouse_down(gui::MouseButton::Left,
            [weak](gui::MouseDownEvent const& event, gui::Window&, gui::App& app) {
                (void)weak.update(
                    app, [&](TextInput& input, gui::Context<TextInput>& cx) { input.pointer_down(event, cx); });
            })
        .on_mouse_down(gui::MouseButton::Right,
            [weak, focus](gui::MouseDownEvent const& event, gui::Window& window, gui::App& app) {
                window.stop_propagation();
                window.focus(focus);
                (void)weak.update(app, [&](TextInput& input, gui::Context<TextInput>& cx) {
                    input.pointer_right_down(event.position, cx);
                });
            })
        .on_mouse_up(gui::MouseButton::Left,
            [weak](gui::MouseUpEvent const&, gui::Window&, gui::App& app) {
                (void)weak.update(app, [](TextInput& input, gui::Context<TextInput>& cx) {
                    if (std::exchange(input.is_selecting, false))
                        cx.notify();
                });
            })
        .on_mouse_up_out([weak](gui::MouseUpEvent const& event, gui::Window&, gui::App& app) {
            if (event.button != gui::MouseButton::Left)
                return;
            (void)weak.update(app, [](TextInput& input, gui::Context<TextInput>& cx) {
                if (std::exchange(input.is_selecting, false))
                    cx.notify();
            });
        })
        .on_mouse_move([weak](gui::MouseMoveEvent const& event, gui::Window&, gui::App& app) {
            (void)weak.update(
                app, [&](TextInput& input, gui::Context<TextInput>& cx) { input.pointer_drag(event.position, cx); });
        });
}

// The scrim that covers the window while the menu is open: a press anywhere outside the popup
// closes the menu and goes no further.
gui::AnyElement menu_scrim(Weak const& weak, gui::Size viewport)
{
    auto close = [weak](gui::MouseDownEvent const&, gui::Window& window, gui::App& app) {
        window.stop_propagation();
        close_menu_of(weak, app);
    };
    auto scrim = gui::div()
                     .id("text-input-menu-scrim")
                     .w(gui::px(viewport.width))
                     .h(gui::px(viewport.height))
                     .occlude()
                     .on_mouse_down(gui::MouseButton::Left, close)
                     .on_mouse_down(gui::MouseButton::Right, close);
    return gui::into_any_element(
        gui::deferred(gui::anchored().position({ 0, 0 }).child(std::move(scrim))).priority(10));
}

} // namespace

gui::AnyElement TextInput::render(gui::Window& window, gui::Context<TextInput>& cx)
{
    Weak const weak = cx.weak_entity();
    bool const focused = window.keyboard().is_focused(focus_handle);
    // The focus went elsewhere (a shortcut focused another control): the menu goes quietly.
    if (edit_menu && !focused)
        close_edit_menu(cx);

    std::optional<gui::AnyElement> overlay;
    if (!edit_menu) {
        if (!render_subscription)
            render_subscription = window.observe_activation(close_when_inactive(weak));
    } else {
        EditMenuState& menu = *edit_menu;
        gui::PointAnchor const at = menu_screen_point(menu.anchor, window_origin(window), window.scale_factor());
        if (menu.subscriptions.empty()) {
            menu.owner_window = window.id();
            menu.subscriptions.push_back(window.observe_activation(close_when_inactive(weak)));
            // Moving or resizing the window closes the menu.
            menu.subscriptions.push_back(
                window.observe_bounds([weak, opened = window.bounds_on_screen()](gui::Window& window, gui::App& app) {
                    if (window.bounds_on_screen() != opened)
                        close_menu_of(weak, app);
                }));
        }
        if (!menu.popup && !menu.popup_requested && !menu.popup_failed) {
            menu.popup_requested = true;
            cx.defer([launch = EditMenuLaunch { weak, menu.number }, owner = window.id(), at](
                         gui::App& app) { show_menu_popup(launch, owner, at, app); });
        }
        overlay = menu_scrim(weak, window.viewport_size());
    }

    std::optional<TextInputA11yData> a11y_data;
    if (gui::a11y_client_active())
        a11y_data = text_input_a11y_data(*this);

    auto root = gui::div()
                    .id("text-input")
                    .flex()
                    .flex_1()
                    .key_context("TextInput")
                    .track_focus(focus_handle)
                    .cursor(gui::Cursor::IBeam)
                    .a11y({ .role = masked ? gui::Role::PasswordInput : gui::Role::TextInput });
    if (tab_stop)
        std::move(root).tab_index(0).tab_stop(true).on_focused_layout(
            [](gui::Bounds bounds, gui::Window& window, gui::App&) { keep_focused_in_view(bounds, window); });
    add_action_listeners(root, weak);
    add_pointer_listeners(root, weak, focus_handle);
    std::move(root).child(TextInputElement(cx.entity(), std::move(a11y_data)));
    if (overlay)
        std::move(root).child(std::move(*overlay));
    return gui::into_any_element(std::move(root));
}

} // namespace vumo::ui
