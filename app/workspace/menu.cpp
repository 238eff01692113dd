#include "app/commands/command_table.h"
#include "app/display_prefs.h"
#include "app/i18n/translate.h"
#include "app/settings/settings_store.h"
#include "app/workspace/workspace.h"
#include "gui/keys/keystroke.h"
#include "gui/window/window.h"
#include "gui/window/window_host.h"
#include "ui/components/menu_row.h"
#include "ui/popup.h"
#include "ui/surfaces/shadows.h"
#include "ui/theme/colors.h"
#include "ui/theme/theme.h"
#include "ui/theme/ui_font.h"

#include <fmt/format.h>

#include <cmath>

// The window's popup menu: the tab menus, the all-tabs menu, the window menu
// and the sidebar's menus show their rows in a popup window of their own at the
// pointer, and a chosen row runs its command on the workspace. The menu closes
// when the user presses beside it, when the window moves, resizes or loses the
// activation, and when the tabs it was opened for changed meanwhile (its rows
// would name the wrong tabs).

namespace vumo::app {

namespace {

template<class... F> struct Overloaded : F... {
    using F::operator()...;
};

uint64_t g_next_menu_id = 0;

gui::Hsla colour(ui::Color color) { return ui::to_hsla(color); }

std::vector<uint64_t> tab_ids_of(std::vector<Tab> const& tabs)
{
    std::vector<uint64_t> ids;
    ids.reserve(tabs.size());
    for (auto const& tab : tabs)
        ids.push_back(tab.id);
    return ids;
}

// The window's rectangle, for telling that it moved: none without one on
// screen.
std::optional<gui::ScreenRect> window_rect(gui::Window const& window) { return window.bounds_on_screen(); }

gui::AnyElement menu_line()
{
    float const s = ui::scaled_px(1);
    return gui::into_any_element(gui::div()
                                     .id("sidebar-menu-line")
                                     .h(gui::px(1))
                                     .flex_none()
                                     .mt(gui::px(4 * s))
                                     .mb(gui::px(4 * s))
                                     .ml(gui::px(8 * s))
                                     .mr(gui::px(8 * s))
                                     .bg(colour(ui::divider_color())));
}

} // namespace

int command_menu_group(WorkspaceCommand const& command)
{
    using C = WorkspaceCommand;
    return std::visit(Overloaded {
                          [](C::StepWorkspaceHistory const&) { return 1; },
                          [](C::ReopenClosedTab) { return 5; },
                          [](C::ActivateTab) { return 16; },
                          [](C::GoToFolder) { return 17; },
                          [](C::OpenWorkspaces) { return 17; },
                          [](C::ChangeWindow) { return 7; },
                          [](C::OpenSettings) { return 8; },
                          [](C::EditLayout) { return 26; },
                          [](C::OnTab const& c) {
                              return c.action == C::TabAction::TogglePin || c.action == C::TabAction::Duplicate ? 4 : 5;
                          },
                          [](C::SetSidebar) { return 27; },
                      },
        command.value);
}

std::optional<std::string> command_shortcut_hint(gui::App& app, std::string_view name)
{
    auto const* command = find_command(name);
    if (!command)
        return std::nullopt;
    Shortcuts shortcuts;
    if (settings_store_installed(app))
        shortcuts = settings_store(app).read(app).settings.shortcuts;
    auto const keys = command_keys(*command, shortcuts);
    if (keys.empty())
        return std::nullopt;
    auto const parsed = gui::parse_keystrokes(keys.front());
    if (!parsed)
        return std::nullopt;
    return gui::display_text(*parsed);
}

// What the row's command shows as its keys: the keys of the command table's
// entry for it.
std::optional<std::string> menu_row_hint(gui::App& app, WorkspaceCommand const& command)
{
    using C = WorkspaceCommand;
    if (std::holds_alternative<C::ReopenClosedTab>(command.value))
        return command_shortcut_hint(app, "reopen_closed_tab");
    if (std::holds_alternative<C::GoToFolder>(command.value))
        return command_shortcut_hint(app, "go_to_folder");
    if (std::holds_alternative<C::OpenSettings>(command.value))
        return command_shortcut_hint(app, "open_settings");
    if (auto const* change = std::get_if<C::ChangeWindow>(&command.value);
        change && change->state == C::WindowState::Close)
        return std::string("Alt+F4");
    if (auto const* on_tab = std::get_if<C::OnTab>(&command.value); on_tab && on_tab->action == C::TabAction::Close)
        return command_shortcut_hint(app, "close_tab");
    return std::nullopt;
}

void Workspace::open_menu_at(WorkspaceCx& cx, std::vector<MenuRow> rows, gui::Point point)
{
    WorkspaceMenu opened;
    opened.rows = std::move(rows);
    opened.point = point;
    opened.tab_ids = tab_ids_of(tabs);
    opened.id = ++g_next_menu_id;
    if (auto const* window = this->window(cx)) {
        opened.bounds_at_open = window_rect(*window);
        opened.active_at_open = window->is_active();
    }
    menu = std::move(opened);
    cx.notify();
}

void Workspace::close_menu(WorkspaceCx& cx)
{
    if (!menu)
        return;
    menu.reset();
    cx.notify();
}

void Workspace::run_menu_row(WorkspaceCx& cx, size_t row)
{
    if (!menu)
        return;
    if (menu->tab_ids != tab_ids_of(tabs)) {
        close_menu(cx);
        return;
    }
    if (row >= menu->rows.size() || !menu->rows[row].enabled) {
        cx.notify();
        return;
    }
    WorkspaceCommand const command = menu->rows[row].command;
    // A chosen row ends the menu; the command may open the next one.
    menu.reset();
    dispatch_command(cx, command);
    cx.notify();
}

void Workspace::confirm_menu(WorkspaceCx& cx)
{
    if (!menu)
        return;
    if (menu->tab_ids != tab_ids_of(tabs)) {
        close_menu(cx);
        return;
    }
    if (!menu->highlighted || *menu->highlighted >= menu->rows.size())
        return;
    auto const& row = menu->rows[*menu->highlighted];
    if (std::holds_alternative<WorkspaceCommand::ReopenClosedTab>(row.command.value) && closed_tabs.empty()) {
        cx.notify();
        return;
    }
    run_menu_row(cx, *menu->highlighted);
}

void Workspace::keep_menu(gui::Window& window, WorkspaceCx& cx)
{
    if (!menu)
        return;
    // A window that moved or was resized, or that another program's window took
    // the activation from, ends its menu.
    if (window_rect(window) != menu->bounds_at_open || (menu->active_at_open && !window.is_active())) {
        menu.reset();
        return;
    }
    if (menu->popup_requested)
        return;
    menu->popup_requested = true;
    gui::Point at = menu->point;
    float const scale = window.scale_factor();
    gui::PointAnchor anchor { static_cast<int32_t>(std::lround(at.x * scale)),
        static_cast<int32_t>(std::lround(at.y * scale)) };
    if (auto const* host = window.host()) {
        auto const client = host->client_rect();
        anchor.x += client.x0;
        anchor.y += client.y0;
    }
    uint64_t const id = menu->id;
    cx.defer([weak = cx.weak_entity(), parent = window.id(), anchor, id](gui::App& app) {
        auto content = [weak, id](float, gui::Window&, gui::App& app) -> std::optional<gui::AnyElement> {
            auto body = weak.update(app, [&](Workspace& ws, WorkspaceCx& cx) -> std::optional<gui::AnyElement> {
                if (!ws.menu || ws.menu->id != id)
                    return std::nullopt;
                return ws.render_menu(cx);
            });
            return body ? std::move(*body) : std::nullopt;
        };
        auto dismiss = [weak, id](gui::App& app) {
            (void)weak.update(app, [&](Workspace& ws, WorkspaceCx& cx) {
                if (ws.menu && ws.menu->id == id)
                    ws.close_menu(cx);
            });
        };
        auto popup = ui::open_popup(
            parent, anchor, nullptr, std::move(content), std::move(dismiss), ui::RefreshParent::No, app);
        (void)weak.update(app, [&](Workspace& ws, WorkspaceCx& cx) {
            if (ws.menu && ws.menu->id == id)
                ws.menu->popup = std::move(popup);
            cx.notify();
        });
    });
}

gui::AnyElement Workspace::render_menu(WorkspaceCx& cx) const
{
    float const s = ui::scaled_px(1);
    auto list = ui::apply_ui_font(gui::div())
                    .id("sidebar-menu")
                    .a11y({ .role = gui::Role::Menu })
                    .occlude()
                    .flex()
                    .flex_col()
                    .min_w(gui::px(220 * s))
                    .pt(gui::px(4 * s))
                    .pb(gui::px(4 * s))
                    .rounded(12 * s)
                    .bg(colour(ui::panel_background_color()))
                    .shadow(ui::surface_shadows())
                    .text_size(gui::px(14 * s))
                    .text_color(colour(ui::text_color()));
    auto const weak = cx.weak_entity();
    bool const any_checked = std::ranges::any_of(menu->rows, [](MenuRow const& row) { return row.checked; });
    for (size_t r = 0; r < menu->rows.size(); ++r) {
        auto const& row = menu->rows[r];
        if (r > 0 && command_menu_group(menu->rows[r - 1].command) != command_menu_group(row.command))
            std::move(list).child(menu_line());
        ui::MenuRow item(SharedString("sidebar-menu-row"), r, row.label);
        std::move(item)
            .disabled(!row.enabled)
            .highlighted(menu->highlighted == r)
            .leading_slot(any_checked)
            .checked(row.checked);
        if (auto hint = menu_row_hint(cx, row.command))
            std::move(item).shortcut(SharedString(*hint));
        if (row.enabled)
            std::move(item).on_click([weak, r](gui::ClickEvent const&, gui::Window&, gui::App& app) {
                (void)weak.update(app, [&](Workspace& ws, WorkspaceCx& cx) { ws.run_menu_row(cx, r); });
            });
        std::move(list).child(std::move(item));
    }
    return gui::into_any_element(std::move(list));
}

} // namespace vumo::app
