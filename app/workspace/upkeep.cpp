#include "app/settings/settings_store.h"
#include "app/workspace/workspace.h"
#include "gui/window/window.h"
#include "ui/components/text_tooltip.h"

#include <algorithm>

// What every frame of a window heals before the window is built, so that a drag, a closed tab or
// a navigation need not clean up after themselves. Each step first looks whether it has anything
// to do: a quiet frame changes and allocates nothing.

namespace vumo::app {

namespace {

bool same_tab_ids(std::vector<Tab> const& tabs, std::vector<uint64_t> const& ids)
{
    return std::ranges::equal(tabs, ids, [](Tab const& tab, uint64_t id) { return tab.id == id; });
}

} // namespace

void Workspace::drop_welcome_page(gui::App& app)
{
    welcome_page.reset();
    update_settings(app, [](Settings& s) {
        s.onboarding_done = true;
        s.start_menu_offered = true;
    });
}

bool Workspace::pane_shows_origin(gui::App& app, PaneOrigin const& origin) const
{
    auto const found = find_pane(origin.host_pane);
    if (!found)
        return false;
    auto const& explorer = tabs[found->first].panes[found->second].explorer.read(app);
    Location const* shown = shown_location(explorer);
    if (!origin.location || !shown)
        return !origin.location && !shown;
    // The same text needs no closer look (and no allocation); otherwise component by component.
    return shown->text == origin.location->text || same_path(shown->text, origin.location->text);
}

void Workspace::keep_pinned_flags(WorkspaceCx& cx)
{
    for (auto const& tab : tabs)
        for (auto const& pane : tab.panes)
            if (pane.explorer.read(cx).pinned != tab.pinned)
                pane.explorer.update(cx, [&](Explorer& x, ExplorerCx& ecx) { set_pinned_tab(x, ecx, tab.pinned); });
}

void Workspace::run_frame_upkeep(gui::Window& window, WorkspaceCx& cx)
{
    gui::App& app = cx;
    // A menu whose tabs were added, closed or moved names the wrong tabs: it closes.
    if (menu && !same_tab_ids(tabs, menu->tab_ids))
        menu.reset();
    keep_menu(window, cx);
    // No tooltip covers the window while its menu is open; each frame decides, so that they come
    // back as soon as it closes.
    if (menu)
        ui::tooltip_suppressed_windows().insert(window.id());
    else
        ui::tooltip_suppressed_windows().erase(window.id());

    auto const focused = window.keyboard().focused();
    bool const sidebar_focused = focused && *focused == sidebar.read(app).focus.id();
    if (sidebar.read(app).focused != sidebar_focused)
        sidebar.update(app, [&](Sidebar& s, gui::Context<Sidebar>& scx) {
            s.focused = sidebar_focused;
            scx.notify();
        });

    keep_pinned_flags(cx);

    // Pages whose pane closed or went elsewhere are dropped.
    bool dropped = false;
    auto const drop_if_stale = [&](auto& record) {
        if (record && !pane_shows_origin(app, record->origin)) {
            record.reset();
            dropped = true;
        }
    };
    drop_if_stale(settings_page);
    drop_if_stale(recycle_page);
    drop_if_stale(whats_new_page);
    if (welcome_page && !pane_shows_origin(app, welcome_page->origin)) {
        drop_welcome_page(app);
        dropped = true;
    }
    // A Home page goes with its pane; where its pane goes the pane itself says (it leaves the page).
    if (std::erase_if(home_pages, [&](auto const& home) { return !find_pane(home.origin.host_pane); }) > 0)
        dropped = true;
    if (dropped)
        cx.notify();
}

} // namespace vumo::app
