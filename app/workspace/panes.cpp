#include "app/workspace/window_metrics.h"
#include "app/workspace/workspace.h"
#include "gui/window/window.h"
#include "ui/splitter.h"
#include "ui/theme/color_math.h"
#include "ui/theme/colors.h"
#include "ui/theme/theme.h"

// The column of a tab that shows folders: a head row naming the active pane's place, the tab
// strip when it has a row of its own, and the body with one pane, or two beside each other with
// the gutter between them that the user drags to share the width. A new second pane slides in.
// The panes' own views come with the pane; until then each names its place.

namespace vumo::app {

namespace {

gui::Hsla colour(ui::Color color) { return ui::to_hsla(color); }

// What a pane shows: the title of the page over it, else its place.
std::string pane_text(Workspace const& workspace, gui::App const& app, Pane const& pane)
{
    if (auto page = workspace.page_tab_title(pane.id()))
        return page->first;
    auto const& explorer = pane.explorer.read(app);
    if (auto location = current_location(explorer))
        return location->text;
    return pane_display_name(explorer).value_or(std::string());
}

// The focus handle of the page over the pane, if one covers it.
std::optional<gui::FocusHandle> page_focus(Workspace const& workspace, gui::App const& app, PaneId pane)
{
    for (auto const& home : workspace.home_pages)
        if (home.origin.host_pane == pane)
            return home.page.read(app).focus;
    auto const over = [&](auto const& record) -> std::optional<gui::FocusHandle> {
        if (record && record->origin.host_pane == pane)
            return record->page.read(app).focus;
        return std::nullopt;
    };
    if (auto focus = over(workspace.settings_page))
        return focus;
    if (auto focus = over(workspace.recycle_page))
        return focus;
    if (auto focus = over(workspace.whats_new_page))
        return focus;
    return over(workspace.welcome_page);
}

// The grip's line: the text colour, fainter in the dark looks.
ui::Color grip_color()
{
    auto const& theme = ui::theme_state();
    float const alpha = theme.gray() ? 0.20f : theme.dark() ? 0.16f : 0.22f;
    return ui::with_alpha(ui::text_color(), alpha);
}

} // namespace

gui::Div Workspace::render_pane_view(WorkspaceCx& cx, size_t p, FrameLayout const& layout) const
{
    gui::App& app = cx;
    float const s = layout.scale();
    auto const& tab = active_tab_record();
    auto const& pane = tab.panes[p];
    bool const active = p == tab.active_pane;
    auto body = gui::div().id("pane-body").grow().p(gui::px(16 * s)).child(pane_text(*this, app, pane));
    if (auto focus = page_focus(*this, app, pane.id()))
        body.track_focus(*focus);
    return gui::div()
        .id(gui::ElementId("pane", p))
        .key_context("Explorer")
        .track_focus(pane.explorer.read(app).focus)
        .flex()
        .flex_col()
        .size_full()
        .bg(colour(ui::surface_color()))
        .border_t(2)
        .border_color(colour(active ? ui::accent_color() : ui::surface_color()))
        .on_mouse_down(gui::MouseButton::Left,
            [weak = cx.weak_entity(), t = active_tab, p](gui::MouseDownEvent const&, gui::Window&, gui::App& app) {
                (void)weak.update(app, [&](Workspace& ws, WorkspaceCx& cx) { ws.activate_pane(cx, t, p); });
            })
        .child(std::move(body));
}

gui::AnyElement Workspace::render_gutter(WorkspaceCx& cx, FrameLayout const& layout, float preview_room) const
{
    float const s = layout.scale();
    auto const weak = cx.weak_entity();
    float const sidebar_column = layout.sidebar_column;
    uint32_t const scale = layout.ui_scale;
    auto splitter = ui::Splitter("pane-gutter")
                        .cursor(gui::Cursor::ResizeColumn)
                        .rounded(true)
                        .dragging(gutter_dragging)
                        .on_drag_start([weak](gui::MouseDownEvent const&, gui::Window&, gui::App& app) {
                            (void)weak.update(app, [&](Workspace& ws, WorkspaceCx& cx) {
                                ws.gutter_dragging = true;
                                cx.notify();
                            });
                        })
                        .on_double_click([weak](gui::MouseDownEvent const&, gui::Window&, gui::App& app) {
                            (void)weak.update(app, [&](Workspace& ws, WorkspaceCx& cx) {
                                ws.active_tab_record().ratio = 0.5f;
                                cx.notify();
                            });
                        })
                        .on_drag([weak, sidebar_column, preview_room, scale](
                                     gui::MouseMoveEvent const& event, gui::Window& window, gui::App& app) {
                            float const width = window.viewport_size().width;
                            (void)weak.update(app, [&](Workspace& ws, WorkspaceCx& cx) {
                                ws.active_tab_record().ratio
                                    = split_ratio_at(event.position.x, width, sidebar_column, preview_room, scale);
                                cx.notify();
                            });
                        })
                        .on_drag_end([weak](bool, gui::Window&, gui::App& app) {
                            (void)weak.update(app, [&](Workspace& ws, WorkspaceCx& cx) {
                                if (!ws.gutter_dragging)
                                    return;
                                ws.gutter_dragging = false;
                                cx.notify();
                            });
                        });
    // The hit area is centred half a gap left of where the first pane ends, over the gap that
    // separates the panes.
    auto hit_area = gui::div()
                        .absolute()
                        .top(gui::px(0))
                        .bottom(gui::px(layout.gap))
                        .left(gui::px(-(layout.gap / 2) - 6 * s))
                        .w(gui::px(12 * s))
                        .flex()
                        .items_center()
                        .justify_center()
                        .child(gui::div().w(gui::px(3 * s)).h(gui::px(40 * s)).rounded(999).bg(colour(grip_color())));
    return ui::render_splitter(std::move(splitter), std::move(hit_area));
}

gui::Div Workspace::render_panes(gui::Window& window, WorkspaceCx& cx, FrameLayout const& layout)
{
    gui::App& app = cx;
    float const s = layout.scale();
    auto column
        = gui::div().id("panes-column").flex().flex_col().grow().shrink().basis(gui::px(0)).min_w(gui::px(0)).h_full();

    if (!layout.strip_in_title_bar()) {
        // The place of the active pane, as its title row will show it, in an area of the caption,
        // with the caption buttons at its end.
        std::string title = page_tab_title(active_pane_id())
                                .transform([](auto page) { return page.first; })
                                .value_or(pane_display_name(active_explorer().read(app)).value_or(std::string()));
        column.child(
            gui::div()
                .id("pane-head")
                .flex()
                .flex_row()
                .items_center()
                .flex_none()
                .h(gui::px(40 * s))
                .child(render_caption_area(cx, "pane-head-caption", false)
                           .flex()
                           .items_center()
                           .grow()
                           .shrink()
                           .basis(gui::px(0))
                           .min_w(gui::px(0))
                           .h_full()
                           .p_x(gui::px(12 * s))
                           .child(gui::div().truncate().child(std::move(title))))
                .child(render_caption_buttons(window, layout))
                .child(render_caption_area(cx, "pane-head-end", false).w(gui::px(8 * s)).h_full().flex_none()));
    }
    if (layout.strip_in_own_row())
        column.child(render_tab_strip(window, cx, layout, false));

    auto const& tab = active_tab_record();
    if (tab.panes.size() < 2) {
        column.child(gui::div()
                         .id("pane-body-one")
                         .grow()
                         .shrink()
                         .basis(gui::px(0))
                         .min_h(gui::px(0))
                         .w_full()
                         .child(render_pane_view(cx, tab.active_pane, layout)));
        return column;
    }

    float const preview_room = shared_preview_width ? *shared_preview_width + layout.gap : 0.0f;
    auto second = gui::div().id("pane-second").relative().h_full().grow().shrink().basis(gui::px(0)).min_w(gui::px(0));
    if (pane_reveal.pane == tab.panes[1].id() && pane_reveal.started) {
        if (auto const progress = pane_appear_progress(app.clock().now() - *pane_reveal.started)) {
            window.request_animation_frame();
            second.opacity(*progress).left(gui::px(12 * (1 - *progress)));
        }
    }
    second.child(render_pane_view(cx, 1, layout));
    column.child(
        gui::div()
            .id("pane-row")
            .relative()
            .flex()
            .flex_row()
            .grow()
            .shrink()
            .basis(gui::px(0))
            .min_h(gui::px(0))
            .w_full()
            .child(gui::div()
                       .id("pane-first")
                       .h_full()
                       .flex_none()
                       .w(gui::px(first_pane_width(window_width, layout.sidebar_column, preview_room, tab.ratio)))
                       .child(render_pane_view(cx, 0, layout)))
            .child(gui::div().relative().w(gui::px(0)).h_full().child(render_gutter(cx, layout, preview_room)))
            .child(std::move(second)));
    return column;
}

void Workspace::merge_dragged_tab(WorkspaceCx& cx, size_t target, size_t payload_tab)
{
    size_t const source = dragging_tab.value_or(payload_tab);
    dragging_tab.reset();
    if (source == target || source >= tabs.size() || target >= tabs.size() || tabs[source].panes.size() > 1
        || tabs[target].panes.size() > 1)
        return;
    Pane pane = std::move(tabs[source].panes.front());
    tabs.erase(tabs.begin() + static_cast<std::ptrdiff_t>(source));
    if (source < target)
        --target;
    Tab& merged = tabs[target];
    merged.synced = false;
    merged.panes.push_back(std::move(pane));
    merged.ratio = 0.5f;
    activate_pane(cx, target, 1);
}

} // namespace vumo::app
