#include "app/i18n/translate.h"
#include "app/settings/settings_store.h"
#include "app/workspace/frame_elements.h"
#include "app/workspace/tab_strip_geometry.h"
#include "app/workspace/window_metrics.h"
#include "app/workspace/workspace.h"
#include "gui/element/picture.h"
#include "gui/window/window.h"
#include "gui/window/window_host.h"
#include "ui/components/icon_button.h"
#include "ui/components/text_tooltip.h"
#include "ui/icons/icons.h"
#include "ui/theme/colors.h"
#include "ui/theme/theme.h"

#include <fmt/format.h>

#include <numbers>

// The program draws its windows' caption itself. With the tabs in the title bar, the top of the
// window is one row: the tab strip between the window's own buttons and the areas by which the
// user moves the window, ending in the caption buttons. The areas and buttons carry the
// framework's caption roles, so that Windows moves, minimises, maximises and closes the window
// itself. Which optional buttons fit is decided from the widths the row measured in the frame
// before; a narrow row drops them and offers what it dropped in its all-tabs menu.

namespace vumo::app {

namespace {

gui::Hsla colour(ui::Color color) { return ui::to_hsla(color); }

// An invisible child as large as its parent that records the parent's width in `cell`, asking for
// one more frame when it changed.
gui::Div width_cell(gui::ElementId id, std::shared_ptr<FrameCells> cells, float FrameCells::*cell)
{
    return measuring_child(
        std::move(id), [cells = std::move(cells), cell](gui::Bounds bounds, gui::Window& window, gui::App&) {
            if ((*cells).*cell == bounds.size.width)
                return;
            (*cells).*cell = bounds.size.width;
            window.refresh();
        });
}

// One caption button: Windows carries out the click through the button's caption role.
gui::Div caption_button(
    gui::ElementId id, ui::Icon icon, gui::WindowControl role, std::string label, bool close, float s)
{
    ui::Color const hover = close ? ui::danger_color() : ui::subtle_fill_color();
    return gui::div()
        .id(std::move(id))
        .flex()
        .items_center()
        .justify_center()
        .flex_none()
        .w(gui::px(32 * s))
        .h(gui::px(32 * s))
        .rounded(8 * s)
        .window_control_area(role)
        .a11y({ .role = gui::Role::Button, .name = std::move(label) })
        .hover([&](gui::StyleBuilder& b) { b.bg(colour(hover)); })
        .child(gui::svg_icon(ui::icon_document(icon))
                   .size(gui::px(16 * s))
                   .flex_none()
                   .text_color(colour(ui::secondary_text_color())));
}

} // namespace

gui::Div Workspace::render_caption_area(WorkspaceCx& cx, gui::ElementId id, bool with_layout) const
{
    auto const weak = cx.weak_entity();
    return gui::div()
        .id(std::move(id))
        .window_control_area(gui::WindowControl::Drag)
        .on_mouse_down(gui::MouseButton::Left,
            [weak](gui::MouseDownEvent const&, gui::Window&, gui::App& app) {
                (void)with_workspace(weak, app, [&](Workspace& ws, WorkspaceCx& cx) {
                    // The address bar comes with the pane's navigation; until then the pane hears
                    // that the edit should end.
                    ws.active_explorer().update(
                        cx, [](Explorer& x, ExplorerCx&) { x.calls.note("leave_address_bar"); });
                });
            })
        .on_mouse_up(
            gui::MouseButton::Right, [weak, with_layout](gui::MouseUpEvent const& event, gui::Window&, gui::App& app) {
                (void)with_workspace(weak, app,
                    [&](Workspace& ws, WorkspaceCx& cx) { ws.open_window_menu(cx, event.position, with_layout); });
            });
}

gui::Div Workspace::render_caption_buttons(gui::Window& window, FrameLayout const& layout) const
{
    float const s = layout.scale();
    bool const zoomed = window.host() && window.host()->is_maximized();
    return gui::div()
        .id("caption-buttons")
        .flex()
        .flex_row()
        .items_center()
        .flex_none()
        .gap(gui::px(2 * s))
        .child(caption_button(
            "win-min", ui::Icon::WinMin, gui::WindowControl::Minimize, translate_or_key("window.minimize"), false, s))
        .child(caption_button("win-max", zoomed ? ui::Icon::WinRestore : ui::Icon::WinMax, gui::WindowControl::Maximize,
            translate_or_key(zoomed ? "window.restore" : "window.maximize"), false, s))
        .child(caption_button(
            "win-close", ui::Icon::WinClose, gui::WindowControl::Close, translate_or_key("window.close"), true, s));
}

gui::AnyElement Workspace::render_workspaces_button(WorkspaceCx& cx, FrameLayout const&) const
{
    std::string const label = translate_or_key("workspaces.title");
    return ui::IconButton("open-workspaces", ui::Icon::Workspaces, label)
        .color(ui::muted_text_color())
        .tooltip(label)
        .on_click([weak = cx.weak_entity()](gui::ClickEvent const&, gui::Window&, gui::App& app) {
            (void)with_workspace(weak, app, [&](Workspace& ws, WorkspaceCx& cx) {
                ws.dispatch_command(cx, { WorkspaceCommand::OpenWorkspaces {} });
            });
        })
        .flex_none()
        .into_element();
}

gui::AnyElement Workspace::render_tab_layout_button(WorkspaceCx& cx, FrameLayout const&, bool to_sidebar) const
{
    std::string const label = translate_or_key(to_sidebar ? "sidebar.tabs_to_side" : "sidebar.tabs_to_top");
    return ui::IconButton("toggle-tab-layout", to_sidebar ? ui::Icon::TabsSide : ui::Icon::TabsTop, label)
        .color(ui::muted_text_color())
        .tooltip(label)
        .on_click([weak = cx.weak_entity(), to_sidebar](gui::ClickEvent const&, gui::Window&, gui::App& app) {
            (void)with_workspace(weak, app, [&](Workspace&, WorkspaceCx& cx) {
                update_settings(cx, [&](Settings& settings) {
                    settings.tab_layout = to_sidebar ? TabLayout::Vertical : TabLayout::Horizontal;
                });
                cx.notify();
            });
        })
        .flex_none()
        .into_element();
}

gui::Div Workspace::render_title_bar(gui::Window& window, WorkspaceCx& cx, FrameLayout const& layout)
{
    float const s = layout.scale();
    auto const weak = cx.weak_entity();
    TitleRowButtons const buttons = title_row_buttons(cells->title_row_width, cells->title_end_width, layout.ui_scale);
    StripScroll const scroll = strip_scroll(-strip_layout->scroll.max_offset().x, strip_layout->scroll.offset().x);
    // The caption buttons with their gaps, the room before them and the end area: the bands stop
    // where the buttons begin.
    float const bands_right = (3 * 32 + 2 * 2 + 2 * 8) * s;
    float const band_height = (48 - 32) / 2.0f * s;

    auto row = gui::div()
                   .id("title-row")
                   .relative()
                   .flex()
                   .flex_row()
                   .flex_none()
                   .items_center()
                   .h(gui::px(48 * s))
                   .w_full()
                   .on_drop<DraggedTab>([weak](DraggedTab const& dragged, gui::Window&, gui::App& app) {
                       (void)with_workspace(
                           weak, app, [&](Workspace& ws, WorkspaceCx& cx) { ws.drop_tab_at_end(cx, dragged); });
                   });
    row.child(width_cell("title-row-width", cells, &FrameCells::title_row_width));
    row.child(render_caption_area(cx, "title-start", false).w(gui::px(8 * s)).h_full().flex_none());
    if (buttons.workspaces) {
        row.child(render_workspaces_button(cx, layout));
        row.child(render_caption_area(cx, "title-ws-end", false).w(gui::px(4 * s)).h_full().flex_none());
    }
    row.child(render_tab_strip(window, cx, layout, true));
    if (!(buttons.new_tab && buttons.workspaces && !scroll.overflowing)) {
        std::string const label = translate_or_key("tabs.all");
        row.child(ui::IconButton("all-tabs", ui::Icon::ChevronRight, label)
                      .rotation(std::numbers::pi_v<float> / 2)
                      .tooltip(label)
                      .on_click([weak, buttons](gui::ClickEvent const& click, gui::Window& window, gui::App& app) {
                          gui::Point point = click.up.position;
                          if (click.from_keyboard) {
                              // Just below the button.
                              for (auto const& [id, record] : window.elements())
                                  if (record.id.name == "all-tabs")
                                      point = { record.bounds.left(), record.bounds.bottom() };
                          }
                          (void)with_workspace(weak, app, [&](Workspace& ws, WorkspaceCx& cx) {
                              ws.open_menu_at(cx, ws.all_tabs_menu(cx, buttons.new_tab, buttons.workspaces), point);
                          });
                      })
                      .flex_none()
                      .into_element());
    }
    if (buttons.new_tab) {
        std::string const label = translate_or_key("sidebar.new_tab");
        row.child(ui::IconButton("strip-new-tab", ui::Icon::Plus, label)
                      .tooltip(label + " (Ctrl+T)")
                      .on_click([weak](gui::ClickEvent const&, gui::Window&, gui::App& app) {
                          (void)with_workspace(
                              weak, app, [&](Workspace& ws, WorkspaceCx& cx) { ws.new_tab_from_setting(cx); });
                      })
                      .flex_none()
                      .into_element());
    }
    row.child(
        render_caption_area(cx, "title-drag", false).grow().shrink().basis(gui::px(0)).min_w(gui::px(48 * s)).h_full());
    row.child(gui::div()
                  .id("title-end-group")
                  .relative()
                  .flex()
                  .flex_row()
                  .items_center()
                  .flex_none()
                  .h_full()
                  .child(width_cell("title-end-width", cells, &FrameCells::title_end_width))
                  .child(render_tab_layout_button(cx, layout, true))
                  .child(gui::div().pl(gui::px(8 * s)).child(render_caption_buttons(window, layout)))
                  .child(render_caption_area(cx, "title-end", false).w(gui::px(8 * s)).h_full().flex_none()));
    // The strips above and below the row's 32-px items are caption too, over the strip and its
    // tabs: drawn last, so that the caption's hit test finds them on top there.
    row.child(render_caption_area(cx, "title-band-top", false)
                  .absolute()
                  .left(gui::px(0))
                  .right(gui::px(bands_right))
                  .top(gui::px(0))
                  .h(gui::px(band_height)));
    row.child(render_caption_area(cx, "title-band-bottom", false)
                  .absolute()
                  .left(gui::px(0))
                  .right(gui::px(bands_right))
                  .bottom(gui::px(0))
                  .h(gui::px(band_height)));
    return row;
}

std::vector<MenuRow> Workspace::all_tabs_menu(gui::App& app, bool new_tab_shown, bool workspaces_shown) const
{
    using C = WorkspaceCommand;
    std::vector<MenuRow> rows;
    for (size_t t = 0; t < tabs.size(); ++t) {
        auto const titles = tab_pane_titles(app, t);
        rows.push_back({ fmt::format("{}", fmt::join(titles, " | ")), { C::ActivateTab { t } } });
    }
    if (!new_tab_shown)
        rows.push_back({ translate_or_key("sidebar.new_tab"), { C::GoToFolder {} } });
    if (!workspaces_shown)
        rows.push_back({ translate_or_key("workspaces.title"), { C::OpenWorkspaces {} } });
    return rows;
}

} // namespace vumo::app
