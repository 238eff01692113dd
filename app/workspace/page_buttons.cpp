#include "app/i18n/translate.h"
#include "app/workspace/frame_elements.h"
#include "app/workspace/workspace.h"
#include "gui/window/window.h"
#include "ui/components/icon_button.h"
#include "ui/theme/colors.h"

#include <algorithm>

// The buttons that show a page a tab can hold in place of its folders: Settings, the recycle bin
// and Home. A plain click shows the page where the user is; Ctrl with a click, or the middle
// button, opens it in a tab behind the current one, so that the user stays where they were, and
// a tab that already shows the page flashes instead of a second copy opening. With Shift (or
// Ctrl on the middle button) the page comes to the front.

namespace vumo::app {

void Workspace::show_settings_page(WorkspaceCx& cx)
{
    if (settings_page) {
        if (auto const found = find_pane(settings_page->origin.host_pane)) {
            activate_tab(cx, found->first);
            return;
        }
    }
    open_settings_page(cx, true);
}

void Workspace::open_page_in_tab(WorkspaceCx& cx, PageKind kind, bool foreground)
{
    auto const open = [&] {
        switch (kind) {
        case PageKind::Settings:
            show_settings_page(cx);
            return true;
        case PageKind::RecycleBin:
            show_recycle_bin_page(cx, true);
            return true;
        case PageKind::Home:
            // A Home page of its own, even when another tab shows one.
            open_home(cx, true, true);
            return true;
        case PageKind::WhatsNew:
        case PageKind::Welcome:
            return false;
        }
        return false;
    };
    if (foreground) {
        (void)open();
        return;
    }
    std::optional<PaneId> shown;
    if (kind == PageKind::Settings && settings_page)
        shown = settings_page->origin.host_pane;
    else if (kind == PageKind::RecycleBin && recycle_page)
        shown = recycle_page->origin.host_pane;
    if (shown) {
        if (auto const found = find_pane(*shown)) {
            flash_tab(cx, tabs[found->first].id);
            return;
        }
    }
    if (active_tab >= tabs.size())
        return;
    uint64_t const stay = tabs[active_tab].id;
    if (!open())
        return;
    auto const back = std::ranges::find(tabs, stay, &Tab::id);
    if (back != tabs.end())
        activate_tab(cx, static_cast<size_t>(back - tabs.begin()));
}

void Workspace::flash_tab(WorkspaceCx& cx, uint64_t tab)
{
    // Flashed again while it flashes, the count tells the tab list to start over.
    if (tab_flash) {
        tab_flash->tab = tab;
        ++tab_flash->count;
    } else {
        tab_flash = TabFlash { tab, 0, {} };
    }
    tab_flash->started = cx.app().clock().now();
    cx.notify();
}

void Workspace::on_page_button(WorkspaceCx& cx, PageKind kind, PageButtonPress press)
{
    switch (press) {
    case PageButtonPress::Click:
        if (kind == PageKind::Settings) {
            // The button of a Settings page that is shown puts it away.
            if (settings_page && settings_page->origin.host_pane == active_pane_id())
                close_active_page(cx);
            else
                show_settings_page(cx);
        } else if (kind == PageKind::Home) {
            show_home_page(cx, false, false);
        } else {
            show_recycle_bin_page(cx, false);
        }
        return;
    case PageButtonPress::CtrlClick:
        open_page_in_tab(cx, kind, false);
        return;
    case PageButtonPress::CtrlShiftClick:
    case PageButtonPress::CtrlMiddle:
        open_page_in_tab(cx, kind, true);
        return;
    case PageButtonPress::Middle:
        open_page_in_tab(cx, kind, false);
        return;
    }
}

gui::Div Workspace::render_page_button(WorkspaceCx& cx, PageKind kind) const
{
    bool const settings = kind == PageKind::Settings;
    auto const weak = cx.weak_entity();
    auto button = ui::IconButton(settings ? "open-settings" : "open-home",
        settings ? ui::Icon::Settings : ui::Icon::KfHome, translate_or_key(settings ? "settings.menu" : "home.title"))
                      .size(ui::IconButtonSize::Small)
                      .color(ui::secondary_text_color())
                      .on_click([weak, kind](gui::ClickEvent const& event, gui::Window&, gui::App& app) {
                          // A click from the keyboard carries no keys held.
                          auto const& mods = event.from_keyboard ? gui::Modifiers {} : event.up.modifiers;
                          PageButtonPress const press = !mods.ctrl ? PageButtonPress::Click
                              : mods.shift                         ? PageButtonPress::CtrlShiftClick
                                                                   : PageButtonPress::CtrlClick;
                          (void)with_workspace(
                              weak, app, [&](Workspace& ws, WorkspaceCx& cx) { ws.on_page_button(cx, kind, press); });
                      });
    return gui::div()
        .flex_none()
        .on_mouse_down(gui::MouseButton::Middle,
            [weak, kind](gui::MouseDownEvent const& event, gui::Window& window, gui::App& app) {
                window.stop_propagation();
                PageButtonPress const press
                    = event.modifiers.ctrl ? PageButtonPress::CtrlMiddle : PageButtonPress::Middle;
                (void)with_workspace(
                    weak, app, [&](Workspace& ws, WorkspaceCx& cx) { ws.on_page_button(cx, kind, press); });
            })
        .child(std::move(button));
}

} // namespace vumo::app
