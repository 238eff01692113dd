// The edit menu: opening it (at the pointer, or below the caret from the keyboard), moving its
// highlight, running a row, its body as the popup draws it, and the job that opens its popup.

#include "ui/text_input/edit_menu.h"

#include "gui/anim/animation.h"
#include "gui/element/div.h"
#include "gui/platform/clipboard.h"
#include "platform/log.h"
#include "ui/components/menu_row.h"
#include "ui/icons/icons.h"
#include "ui/motion/motion.h"
#include "ui/popup.h"
#include "ui/surfaces/shadows.h"
#include "ui/theme/colors.h"
#include "ui/theme/theme.h"
#include "ui/theme/ui_font.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace vumo::ui {

namespace {

std::atomic<uint64_t> g_next_menu_number { 1 };

gui::Length spx(float n) { return gui::px(scaled_px(n)); }

int32_t saturating_pixel(float value)
{
    if (std::isnan(value))
        return 0;
    float const rounded = std::round(value);
    // 2^31 is the first float beyond the range; every float below it converts exactly.
    if (rounded >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (rounded < -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(rounded);
}

struct RowLook {
    EditMenuItem item;
    char const* shortcut;
    std::optional<Icon> icon;
};

constexpr RowLook g_rows[g_edit_menu_rows] = {
    { EditMenuItem::Undo, "Ctrl+Z", Icon::Undo },
    { EditMenuItem::Cut, "Ctrl+X", Icon::Cut },
    { EditMenuItem::Copy, "Ctrl+C", Icon::Copy },
    { EditMenuItem::Paste, "Ctrl+V", Icon::Paste },
    { EditMenuItem::Delete, "Del", Icon::Trash },
    { EditMenuItem::SelectAll, "Ctrl+A", std::nullopt },
};

gui::AnyElement separator()
{
    return gui::into_any_element(
        gui::div().h(gui::px(1)).flex_none().mt(spx(4)).mb(spx(4)).ml(spx(8)).mr(spx(8)).bg(to_hsla(divider_color())));
}

// A row's click runs in the field's own window; a window or field gone meanwhile gets nothing.
gui::ClickListener menu_row_click(EditMenuLaunch launch, std::optional<gui::WindowId> owner, EditMenuItem item)
{
    return [launch, owner, item](gui::ClickEvent const&, gui::Window&, gui::App& app) {
        if (!owner || !app.platform().find_window(*owner))
            return;
        (void)launch.input.update(app, [&](TextInput& input, gui::Context<TextInput>& cx) {
            if (input.edit_menu && input.edit_menu->number == launch.number && input.menu_row_enabled(item))
                input.run_menu_row(item, cx);
        });
    };
}

} // namespace

gui::PointAnchor menu_screen_point(gui::Point point, gui::Point window_origin, float scale)
{
    return { saturating_pixel((point.x + window_origin.x) * scale),
        saturating_pixel((point.y + window_origin.y) * scale) };
}

// ---- The model's side

bool TextInput::menu_row_enabled(EditMenuItem item) const
{
    switch (item) {
    case EditMenuItem::Undo:
        return !undo_stack.empty();
    case EditMenuItem::Cut:
    case EditMenuItem::Copy:
        return !selected_range.empty() && !masked;
    case EditMenuItem::Paste:
        return edit_menu && edit_menu->can_paste;
    case EditMenuItem::Delete:
        return !selected_range.empty();
    case EditMenuItem::SelectAll:
        return !text.empty();
    }
    return false;
}

void TextInput::open_edit_menu(gui::Point anchor, gui::Context<TextInput>& cx)
{
    bool can_paste = false;
    if (auto read = gui::read_clipboard_text(cx); read && *read)
        can_paste = !(*read)->empty();
    else if (!read)
        VUMO_LOG_WARN("vumo_ui::text_input", "text input: the clipboard could not be read: {}", read.error());
    EditMenuState state;
    state.number = g_next_menu_number.fetch_add(1);
    state.anchor = anchor;
    state.can_paste = can_paste;
    // A menu open already goes with its popup and its observers.
    edit_menu = std::move(state);
    cx.notify();
}

void TextInput::open_menu_at_caret(gui::Context<TextInput>& cx)
{
    gui::Point anchor;
    if (last_bounds) {
        anchor = { last_bounds->left(), last_bounds->bottom() };
        if (last_layout) {
            size_t const caret = head();
            size_t const shown = masked ? characters_before(text.view(), caret) * g_bullet_bytes : caret;
            bool const trailing = caret_affinity == caret;
            anchor.x = last_bounds->left() + last_layout->x_for_index(shown, trailing) - scroll_x;
        }
    }
    open_edit_menu(anchor, cx);
    move_menu_highlight(true, cx);
}

bool TextInput::move_menu_highlight(bool forward, gui::Context<TextInput>& cx)
{
    if (!edit_menu)
        return false;
    std::vector<size_t> enabled;
    for (size_t i = 0; i < g_edit_menu_rows; ++i)
        if (menu_row_enabled(*edit_menu_item_at(i)))
            enabled.push_back(i);
    std::optional<size_t>& highlight = edit_menu->highlight;
    if (enabled.empty()) {
        highlight.reset();
    } else if (!highlight) {
        highlight = forward ? enabled.front() : enabled.back();
    } else if (forward) {
        auto const next = std::upper_bound(enabled.begin(), enabled.end(), *highlight);
        highlight = next != enabled.end() ? *next : enabled.front();
    } else {
        auto const previous = std::lower_bound(enabled.begin(), enabled.end(), *highlight);
        highlight = previous != enabled.begin() ? *std::prev(previous) : enabled.back();
    }
    cx.notify();
    return true;
}

void TextInput::close_edit_menu(gui::Context<TextInput>& cx)
{
    if (!edit_menu)
        return;
    // The popup's window reads the field on every frame: the redraw empties and closes it.
    edit_menu.reset();
    cx.notify();
}

void TextInput::run_menu_row(EditMenuItem item, gui::Context<TextInput>& cx)
{
    close_edit_menu(cx);
    switch (item) {
    case EditMenuItem::Undo:
        undo(cx);
        break;
    case EditMenuItem::Cut:
        cut(cx);
        break;
    case EditMenuItem::Copy:
        copy(cx);
        break;
    case EditMenuItem::Paste:
        paste(cx);
        break;
    case EditMenuItem::Delete:
        // An undo step of its own: the next Delete key does not join it.
        if (!selected_range.empty()) {
            pending_edit_kind.reset();
            replace_text(std::nullopt, {}, cx);
        }
        break;
    case EditMenuItem::SelectAll:
        select_all(cx);
        break;
    }
}

// ---- The popup

gui::AnyElement render_edit_menu(TextInput const& input, EditMenuLaunch const& launch)
{
    // No row has the number of rows.
    size_t const highlight = input.edit_menu ? input.edit_menu->highlight.value_or(g_edit_menu_rows) : g_edit_menu_rows;
    std::optional<gui::WindowId> const owner = input.edit_menu ? input.edit_menu->owner_window : std::nullopt;
    auto menu = apply_ui_font(gui::div())
                    .id("text-input-menu")
                    .a11y({ .role = gui::Role::Menu })
                    .occlude()
                    .flex()
                    .flex_col()
                    .min_w(spx(220))
                    .pt(spx(4))
                    .pb(spx(4))
                    .rounded(scaled_px(12))
                    .bg(to_hsla(panel_background_color()))
                    .shadow(surface_shadows())
                    .text_size(spx(14))
                    .text_color(to_hsla(text_color()));
    for (RowLook const& look : g_rows) {
        if (look.item == EditMenuItem::Cut || look.item == EditMenuItem::SelectAll)
            std::move(menu).child(separator());
        auto const index = static_cast<size_t>(look.item);
        bool const enabled = input.menu_row_enabled(look.item);
        MenuRow row(SharedString("text-input-menu-item"), index, edit_menu_label(look.item));
        std::move(row).shortcut(SharedString(look.shortcut)).disabled(!enabled).highlighted(highlight == index);
        if (look.icon)
            std::move(row).icon(*look.icon);
        if (enabled)
            std::move(row).on_click(menu_row_click(launch, owner, look.item));
        std::move(menu).child(std::move(row));
    }
    if (!animations_enabled())
        return gui::into_any_element(std::move(menu));
    return gui::into_any_element(gui::with_animation(std::move(menu), "text-input-menu-appear",
        popup_appear_animation(), [](gui::Div d, float p) { return std::move(d).opacity(std::clamp(p, 0.0f, 1.0f)); }));
}

void show_menu_popup(EditMenuLaunch launch, gui::WindowId owner, gui::PointAnchor at, gui::App& app)
{
    auto content = [launch](float, gui::Window&, gui::App& app) -> std::optional<gui::AnyElement> {
        auto body = launch.input.update(app, [&](TextInput& input, gui::Context<TextInput>&) {
            std::optional<gui::AnyElement> shown;
            if (input.edit_menu && input.edit_menu->number == launch.number)
                shown = render_edit_menu(input, launch);
            return shown;
        });
        return body.value_or(std::nullopt);
    };
    // A press beside the popup closes the menu.
    auto dismiss = [launch, owner](gui::App& app) {
        if (!app.platform().find_window(owner))
            return;
        (void)launch.input.update(app, [&](TextInput& input, gui::Context<TextInput>& cx) {
            if (input.edit_menu && input.edit_menu->number == launch.number)
                input.close_edit_menu(cx);
        });
    };
    auto popup = open_popup(owner, at, nullptr, std::move(content), std::move(dismiss), RefreshParent::No, app);
    (void)launch.input.update(app, [&](TextInput& input, gui::Context<TextInput>& cx) {
        if (input.edit_menu && input.edit_menu->number == launch.number) {
            input.edit_menu->popup_requested = false;
            input.edit_menu->popup_failed = !popup;
            input.edit_menu->popup = std::move(popup);
        }
        cx.notify();
    });
}

} // namespace vumo::ui
