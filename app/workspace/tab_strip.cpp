#include "app/display_prefs.h"
#include "app/i18n/translate.h"
#include "app/workspace/frame_elements.h"
#include "app/workspace/tab_strip_geometry.h"
#include "app/workspace/tooltips.h"
#include "app/workspace/window_metrics.h"
#include "app/workspace/workspace.h"
#include "gui/element/picture.h"
#include "gui/window/window.h"
#include "ui/components/icon_button.h"
#include "ui/icons/icons.h"
#include "ui/theme/color_math.h"
#include "ui/theme/colors.h"
#include "ui/theme/theme.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

// The tabs as the window shows them: the horizontal strip (in the title bar, or in a row of its
// own with its buttons and a caption area), each tab with its title, its pin and its close
// button, and the list down the sidebar's column. Each tab carries the listeners that activate,
// close, pin, drag and open the menu of its tab; the strip and the list take dropped tabs.
//
// What a frame decides by, it measured in the frame before: invisible children record the
// strip's rectangle, the tabs' rectangles and the tab under the pointer into cells the workspace
// keeps, and ask for one more frame when a value changed.

namespace vumo::app {

namespace {

gui::Hsla colour(ui::Color color) { return ui::to_hsla(color); }

constexpr auto g_tab_flash_time = std::chrono::milliseconds(600);

// The hover background of the strip's own buttons: the text colour, faintly.
ui::Color faint_fill() { return ui::subtle_fill_color(); }

// The tab's title: its own name, else its panes' titles.
std::string tab_title(Workspace const& workspace, gui::App const& app, size_t t)
{
    if (workspace.tabs[t].name)
        return *workspace.tabs[t].name;
    auto const titles = workspace.tab_pane_titles(app, t);
    return fmt::format("{}", fmt::join(titles, " | "));
}

// The small square button of the strip (new tab, scroll): 32 × 32, or `width` wide.
gui::Div strip_button(
    gui::ElementId id, ui::Icon icon, std::string label, float s, float width, bool enabled, float rotation = 0)
{
    auto button = gui::div()
                      .id(std::move(id))
                      .flex()
                      .items_center()
                      .justify_center()
                      .flex_none()
                      .w(gui::px(width * s))
                      .h(gui::px(32 * s))
                      .rounded(8 * s)
                      .a11y({ .role = gui::Role::Button, .name = label, .disabled = !enabled });
    if (enabled)
        std::move(button).cursor(gui::Cursor::PointingHand).hover([](gui::StyleBuilder& b) {
            b.bg(colour(faint_fill()));
        });
    auto glyph = gui::svg_icon(ui::icon_document(icon))
                     .size(gui::px((width < 32 ? 12 : 16) * s))
                     .flex_none()
                     .text_color(colour(enabled ? ui::secondary_text_color() : ui::faint_text_color()));
    if (rotation != 0)
        std::move(glyph).rotate(rotation);
    return std::move(button).child(std::move(glyph));
}

// The place of tab t in the strip or the list: a tab dragged over it takes its place, and a drop
// there ends the drag where the tab now stands.
gui::Div tab_slot(gui::WeakEntity<Workspace> const& weak, size_t t)
{
    return gui::div()
        .id(gui::ElementId("tab-slot", t))
        .on_drag_move<DraggedTab>([weak, t](gui::DragMoveEvent<DraggedTab> const& event, gui::Window&, gui::App& app) {
            if (!event.bounds.contains(event.position))
                return;
            (void)with_workspace(
                weak, app, [&](Workspace& ws, WorkspaceCx& cx) { ws.drag_tab_over(cx, *event.payload, t); });
        })
        .on_drop<DraggedTab>([weak](DraggedTab const&, gui::Window&, gui::App& app) {
            (void)with_workspace(weak, app, [&](Workspace& ws, WorkspaceCx& cx) { ws.drop_on_tab_slot(cx); });
        });
}

} // namespace

gui::Div Workspace::render_tab(WorkspaceCx& cx, size_t t, bool lit, FrameLayout const& layout, bool vertical) const
{
    gui::App& app = cx;
    float const s = layout.scale();
    auto const weak = cx.weak_entity();
    Tab const& tab = tabs[t];
    bool const active = t == active_tab;
    std::string title = tab_title(*this, app, t);

    auto element = gui::div()
                       .id(gui::ElementId("tab", t))
                       .relative()
                       .flex()
                       .flex_row()
                       .items_center()
                       .gap(gui::px(6 * s))
                       .h(gui::px((vertical ? 30 : 32) * s))
                       .pl(gui::px(10 * s))
                       .pr(gui::px(4 * s))
                       .rounded(8 * s)
                       .min_w(gui::px(0))
                       .text_size(gui::px(13 * s))
                       .text_color(colour(active ? ui::text_color() : ui::secondary_text_color()))
                       .a11y({ .role = gui::Role::Tab, .name = title, .selected = active });
    // A flashed tab points the user to itself with a ring in the accent colour that fades.
    if (tab_flash && tab_flash->tab == tab.id) {
        float const t = std::chrono::duration<float>(app.clock().now() - tab_flash->started)
            / std::chrono::duration<float>(g_tab_flash_time);
        if (t < 1) {
            std::move(element).child(gui::div()
                                         .id(gui::ElementId("tab-flash", tab_flash->count))
                                         .absolute()
                                         .top(gui::px(0))
                                         .left(gui::px(0))
                                         .size_full()
                                         .rounded(8 * s)
                                         .border(2 * s)
                                         .border_color(colour(ui::accent_color()))
                                         .opacity(motion_enabled() ? 1 - t : 1));
            if (auto* shown = window(cx))
                shown->request_animation_frame();
        }
    }
    // The active tab of the strip leaves its highlight to the glide while one runs.
    if (active && (vertical || !tab_highlight.slide))
        std::move(element).bg(colour(ui::surface_color()));
    else
        std::move(element).hover([](gui::StyleBuilder& b) { b.bg(colour(faint_fill())); });

    std::move(element)
        .on_click([weak, t](gui::ClickEvent const&, gui::Window&, gui::App& app) {
            (void)with_workspace(weak, app, [&](Workspace& ws, WorkspaceCx& cx) { ws.activate_tab(cx, t); });
        })
        .on_mouse_down(gui::MouseButton::Middle,
            [weak, t](gui::MouseDownEvent const&, gui::Window& window, gui::App& app) {
                window.stop_propagation();
                (void)with_workspace(
                    weak, app, [&](Workspace& ws, WorkspaceCx& cx) { ws.close_tab_from_strip(cx, t, true); });
            })
        .on_mouse_down(gui::MouseButton::Right,
            [weak, t](gui::MouseDownEvent const& event, gui::Window& window, gui::App& app) {
                window.stop_propagation();
                (void)with_workspace(weak, app, [&](Workspace& ws, WorkspaceCx& cx) {
                    ws.open_menu_at(cx, ws.tab_context_menu(cx, t), event.position);
                });
            })
        .on_drag(DraggedTab { title, t }, [s](DraggedTab const& dragged, gui::Window&, gui::App&) {
            return gui::div()
                .p_x(gui::px(10 * s))
                .p_y(gui::px(6 * s))
                .rounded(8 * s)
                .bg(colour(ui::panel_background_color()))
                .text_color(colour(ui::text_color()))
                .text_size(gui::px(13 * s))
                .opacity(0.9f)
                .child(dragged.title);
        });

    // A tab's buttons take room from its title, which is all a narrow tab of the strip has to
    // tell it by: in the strip they are there only on the active tab and the tab under the
    // pointer, and a pinned tab shows its pin as a bare mark otherwise. The vertical list is wide
    // enough to keep their room, so that its titles do not move under the pointer.
    bool const shown = lit || active;
    bool const buttons = vertical || shown;
    if (tab.pinned && buttons)
        std::move(element).child(
            ui::IconButton(gui::ElementId("tab-pin", t), ui::Icon::Pin, translate_or_key("tabs.unpin"))
                .size(ui::IconButtonSize::XSmall)
                .color(ui::secondary_text_color())
                .on_click([weak, t](gui::ClickEvent const&, gui::Window& window, gui::App& app) {
                    window.stop_propagation();
                    (void)with_workspace(weak, app, [&](Workspace& ws, WorkspaceCx& cx) { ws.toggle_tab_pin(cx, t); });
                }));
    else if (tab.pinned)
        std::move(element).child(gui::svg_icon(ui::icon_document(ui::Icon::Pin))
                                     .size(gui::px(12 * s))
                                     .flex_none()
                                     .text_color(colour(ui::secondary_text_color())));
    if (tab.panes.size() == 2 && !vertical) {
        // A tab of two panes names each half; a click on one makes that pane active.
        auto const titles = tab_pane_titles(app, t);
        auto halves = gui::div()
                          .flex()
                          .flex_row()
                          .items_center()
                          .gap(gui::px(4 * s))
                          .grow()
                          .shrink()
                          .basis(gui::px(0))
                          .min_w(gui::px(0));
        for (size_t p = 0; p < 2; ++p) {
            bool const focused = active && p == tab.active_pane;
            halves.child(gui::div()
                             .id(gui::ElementId("tab-half", t * 2 + p))
                             .grow()
                             .shrink()
                             .basis(gui::px(0))
                             .min_w(gui::px(0))
                             .truncate()
                             .when(focused, [](auto& d) { std::move(d).text_color(colour(ui::text_color())); })
                             .on_click([weak, t, p](gui::ClickEvent const&, gui::Window& window, gui::App& app) {
                                 window.stop_propagation();
                                 (void)with_workspace(weak, app, [&](Workspace& ws, WorkspaceCx& cx) {
                                     if (t < ws.tabs.size() && p < ws.tabs[t].panes.size())
                                         ws.activate_pane(cx, t, p);
                                 });
                             })
                             .child(titles[p]));
        }
        std::move(element).child(std::move(halves));
    } else {
        std::move(element).child(
            gui::div().grow().shrink().basis(gui::px(0)).min_w(gui::px(0)).truncate().child(title));
    }
    if (!buttons)
        return element;
    auto close = ui::IconButton(gui::ElementId("tab-close", t), ui::Icon::Close, translate_or_key("tabs.close"))
                     .size(ui::IconButtonSize::XSmall)
                     .color(ui::secondary_text_color())
                     .on_click([weak, t](gui::ClickEvent const&, gui::Window& window, gui::App& app) {
                         window.stop_propagation();
                         (void)with_workspace(
                             weak, app, [&](Workspace& ws, WorkspaceCx& cx) { ws.close_tab_from_strip(cx, t, false); });
                     })
                     .flex_none();
    if (!shown)
        std::move(close).opacity(0);
    std::move(element).child(std::move(close));
    return element;
}

gui::Div Workspace::render_tab_strip(gui::Window& window, WorkspaceCx& cx, FrameLayout const& layout, bool title_bar)
{
    float const s = layout.scale();
    uint32_t const scale = layout.ui_scale;
    auto const weak = cx.weak_entity();
    auto const shared_cells = cells;
    auto const shared_layout = strip_layout;

    // The tabs' widths, and in the title bar the strip's, from the widths of the last layout.
    size_t const pinned = pinned_run(tabs);
    std::optional<float> strip_width;
    if (title_bar)
        strip_width = title_bar_strip_width(cells->title_row_width, cells->title_end_width,
            strip_natural_width(pinned, tabs.size() - pinned, kept_tab_width, scale), scale);

    StripScroll const scroll = strip_scroll(-strip_layout->scroll.max_offset().x, strip_layout->scroll.offset().x);
    std::optional<size_t> const hovered = cells->hovered_tab;

    auto row = gui::div()
                   .id("tab-strip-tabs")
                   .flex()
                   .flex_row()
                   .items_center()
                   .gap(gui::px(4 * s))
                   .min_w(gui::px(0))
                   .overflow_x_scroll()
                   .track_scroll(strip_layout->scroll);
    // In the title bar with a width the row fills the strip; otherwise it is as wide as its tabs
    // and gives way when they do not fit, so that the own row's caption area keeps the rest.
    if (title_bar && strip_width)
        std::move(row).grow().shrink().basis(gui::px(0));
    else
        std::move(row).shrink();

    if (strip_layout->tabs.size() != tabs.size())
        strip_layout->tabs.assign(tabs.size(), gui::Bounds {});
    for (size_t t = 0; t < tabs.size(); ++t) {
        bool const lit = t == active_tab || hovered == t;
        auto slot = tab_slot(weak, t).flex().flex_col().justify_center().on_layout(
            [shared_layout, t](gui::Bounds bounds, gui::Window&, gui::App&) {
                // Unscrolled: the scroll offset in effect is taken back out.
                if (t < shared_layout->tabs.size()) {
                    bounds.origin.x -= shared_layout->scroll.offset().x;
                    shared_layout->tabs[t] = bounds;
                }
            });
        if (title_bar) {
            float const width = tabs[t].pinned ? pinned_tab_width(scale) : unpinned_tab_width(kept_tab_width, scale);
            std::move(slot).w(gui::px(width)).min_w(gui::px(least_tab_width(true, scale))).shrink();
        } else if (tabs[t].pinned) {
            std::move(slot).w(gui::px(pinned_tab_width(scale))).flex_none();
        } else {
            std::move(slot)
                .w(gui::px(unpinned_tab_width(kept_tab_width, scale)))
                .min_w(gui::px(least_tab_width(false, scale)))
                .shrink();
        }
        row.child(std::move(slot).child(render_tab(cx, t, lit, layout, false)));
    }

    // The glide of the active tab's highlight starts when another tab became active, from where
    // the highlight was last drawn.
    std::optional<uint64_t> const active_id = tabs[active_tab].id;
    if (tab_highlight.last_active != active_id) {
        tab_highlight.last_active = active_id;
        tab_highlight.slide.reset();
        if (motion_enabled() && tab_highlight.last_drawn)
            tab_highlight.slide = TabHighlight::Slide { *tab_highlight.last_drawn, cx.app().clock().now() };
    }
    // The active tab is brought into view when it changes and when the strip's width does.
    float const visible_width = strip_layout->scroll.viewport().size.width;
    if (!strip_scrolled_to || strip_scrolled_to->first != active_tab || !(strip_scrolled_to->second == visible_width)) {
        if (active_tab < strip_layout->tabs.size() && visible_width > 0) {
            strip_scrolled_to = std::pair { active_tab, visible_width };
            strip_layout->scroll.scroll_to_item(active_tab);
        } else {
            window.request_animation_frame();
        }
    }

    auto strip = gui::div()
                     .id("tab-strip")
                     .relative()
                     .flex()
                     .flex_row()
                     .items_center()
                     .gap(gui::px(4 * s))
                     .a11y({ .role = gui::Role::TabList, .name = translate_or_key("sidebar.tabs") })
                     .on_drop<DraggedTab>([weak](DraggedTab const& dragged, gui::Window&, gui::App& app) {
                         (void)with_workspace(
                             weak, app, [&](Workspace& ws, WorkspaceCx& cx) { ws.drop_tab_at_end(cx, dragged); });
                     });
    if (title_bar) {
        std::move(strip).h_full().min_w(gui::px(0));
        if (strip_width)
            std::move(strip).w(gui::px(*strip_width)).flex_none();
        else
            std::move(strip).shrink();
    } else {
        std::move(strip).flex_none().h(gui::px(40 * s)).pl(gui::px(8 * s)).pr(gui::px(8 * s));
    }

    // The strip's rectangle, for the hover and the kept width.
    strip.child(measuring_child("strip-bounds",
        [shared_cells](gui::Bounds bounds, gui::Window&, gui::App&) { shared_cells->strip_bounds = bounds; }));
    if (kept_tab_width)
        strip.child(gui::div()
                        .id("strip-kept-width")
                        .absolute()
                        .size_full()
                        .on_window_mouse_move([weak](gui::MouseMoveEvent const& event, gui::Window&, gui::App& app) {
                            (void)with_workspace(weak, app,
                                [&](Workspace& ws, WorkspaceCx& cx) { ws.release_kept_width(cx, event.position); });
                        }));
    if (!title_bar && scroll.overflowing)
        strip.child(strip_button("strip-scroll-left", ui::Icon::ChevronRight,
            translate_or_key("sidebar.scroll_tabs_left"), s, 24, scroll.can_scroll_left, std::numbers::pi_v<float>)
                        .when(scroll.can_scroll_left, [weak](auto& d) {
                            std::move(d).on_click([weak](gui::ClickEvent const&, gui::Window&, gui::App& app) {
                                (void)with_workspace(weak, app,
                                    [&](Workspace& ws, WorkspaceCx& cx) { ws.scroll_strip_by_tab(cx, false); });
                            });
                        }));
    // The highlight as the active tab's slot lies now, in the strip's coordinates, and the glide
    // towards it; below the tabs.
    std::optional<gui::Bounds> target;
    if (active_tab < strip_layout->tabs.size() && strip_layout->tabs[active_tab].size.width > 0) {
        gui::Bounds rect = strip_layout->tabs[active_tab];
        rect.origin.x += strip_layout->scroll.offset().x;
        target = rect;
    }
    if (tab_highlight.slide && target && cells->strip_bounds) {
        float const t = std::min(1.0f,
            std::chrono::duration<float>(cx.app().clock().now() - tab_highlight.slide->start)
                / std::chrono::duration<float>(std::chrono::milliseconds(180)));
        float const p = std::clamp(1 - std::pow(1 - t, 5.0f), 0.0f, 1.0f);
        auto const lerp = [p](float a, float b) { return a + (b - a) * p; };
        gui::Bounds const& from = tab_highlight.slide->from;
        gui::Point const origin = cells->strip_bounds->origin;
        strip.child(gui::div()
                        .id("tab-highlight")
                        .absolute()
                        .left(gui::px(lerp(from.origin.x, target->origin.x) - origin.x))
                        .top(gui::px(lerp(from.origin.y, target->origin.y) - origin.y))
                        .w(gui::px(lerp(from.size.width, target->size.width)))
                        .h(gui::px(lerp(from.size.height, target->size.height)))
                        .rounded(8 * s)
                        .bg(colour(ui::surface_color())));
        if (t >= 1)
            tab_highlight.slide.reset();
        else
            window.request_animation_frame();
    } else if (tab_highlight.slide && !target) {
        tab_highlight.slide.reset();
    }
    tab_highlight.last_drawn = target;
    strip.child(std::move(row));
    if (!title_bar && scroll.overflowing)
        strip.child(strip_button("strip-scroll-right", ui::Icon::ChevronRight,
            translate_or_key("sidebar.scroll_tabs_right"), s, 24, scroll.can_scroll_right)
                        .when(scroll.can_scroll_right, [weak](auto& d) {
                            std::move(d).on_click([weak](gui::ClickEvent const&, gui::Window&, gui::App& app) {
                                (void)with_workspace(weak, app,
                                    [&](Workspace& ws, WorkspaceCx& cx) { ws.scroll_strip_by_tab(cx, true); });
                            });
                        }));

    if (!title_bar) {
        strip.child(with_tooltip_below(
            strip_button("strip-new-tab", ui::Icon::Plus, translate_or_key("sidebar.new_tab"), s, 32, true),
            translate_or_key("sidebar.new_tab") + " (Ctrl+T)")
                        .on_click([weak](gui::ClickEvent const&, gui::Window&, gui::App& app) {
                            (void)with_workspace(
                                weak, app, [&](Workspace& ws, WorkspaceCx& cx) { ws.new_tab_from_setting(cx); });
                        }));
        strip.child(render_caption_area(cx, "strip-drag", true)
                        .grow()
                        .shrink()
                        .basis(gui::px(0))
                        .min_w(gui::px(32 * s))
                        .h_full());
        if (shown_workspace)
            strip.child(gui::div()
                            .id("strip-workspace-name")
                            .min_w(gui::px(0))
                            .max_w(gui::px(160 * s))
                            .text_size(gui::px(12 * s))
                            .text_color(colour(ui::muted_text_color()))
                            .whitespace_nowrap()
                            .overflow_hidden()
                            .child(shown_workspace->name));
        strip.child(render_workspaces_button(cx, layout));
        strip.child(render_tab_layout_button(cx, layout, true));
    }

    // The tab under the pointer, as the tabs lie now (scrolled), unless something is dragged.
    strip.child(measuring_child("strip-hover",
        [shared_cells, shared_layout, hovered, scroll](gui::Bounds bounds, gui::Window& window, gui::App&) {
            std::optional<size_t> now;
            gui::Point const pointer = window.mouse_position();
            gui::Bounds const visible = shared_layout->scroll.viewport();
            if (!window.active_drag() && bounds.contains(pointer) && visible.contains(pointer)) {
                float const offset = shared_layout->scroll.offset().x;
                for (size_t t = 0; t < shared_layout->tabs.size(); ++t) {
                    gui::Bounds rect = shared_layout->tabs[t];
                    rect.origin.x += offset;
                    if (rect.contains(pointer)) {
                        now = t;
                        break;
                    }
                }
            }
            StripScroll const again
                = strip_scroll(-shared_layout->scroll.max_offset().x, shared_layout->scroll.offset().x);
            if (now != hovered || again != scroll) {
                shared_cells->hovered_tab = now;
                window.refresh();
            }
        }));
    return strip;
}

gui::Div Workspace::render_tab_list(WorkspaceCx& cx, FrameLayout const& layout) const
{
    float const s = layout.scale();
    auto const weak = cx.weak_entity();
    auto list = gui::div()
                    .id("tab-list")
                    .flex()
                    .flex_col()
                    .gap(gui::px(2 * s))
                    .p(gui::px(8 * s))
                    .min_h(gui::px(0))
                    .overflow_y_scroll()
                    .a11y({ .role = gui::Role::TabList, .name = translate_or_key("sidebar.tabs") });
    list.child(gui::div()
                   .id("tabs-header")
                   .flex()
                   .flex_row()
                   .items_center()
                   .h(gui::px(28 * s))
                   .pl(gui::px(10 * s))
                   .text_size(gui::px(12 * s))
                   .text_color(colour(ui::muted_text_color()))
                   .on_mouse_down(gui::MouseButton::Right,
                       [weak](gui::MouseDownEvent const& event, gui::Window&, gui::App& app) {
                           (void)with_workspace(weak, app, [&](Workspace& ws, WorkspaceCx& cx) {
                               ws.open_menu_at(cx, ws.tab_list_header_menu(cx), event.position);
                           });
                       })
                   .child(gui::div().grow().child(translate_or_key("sidebar.tabs")))
                   .child(render_tab_layout_button(cx, layout, false)));
    for (size_t t = 0; t < tabs.size(); ++t)
        list.child(tab_slot(weak, t).child(render_tab(cx, t, false, layout, true)));
    // Below the tabs: a drop there moves the tab to the end of its group. While a tab is dragged,
    // the zone that pins it.
    list.child(gui::div()
                   .id("tab-list-end")
                   .min_h(gui::px(24 * s))
                   .grow()
                   .on_drop<DraggedTab>([weak](DraggedTab const& dragged, gui::Window&, gui::App& app) {
                       (void)with_workspace(
                           weak, app, [&](Workspace& ws, WorkspaceCx& cx) { ws.drop_tab_at_end(cx, dragged); });
                   }));
    if (dragging_tab)
        list.child(gui::div()
                       .id("tab-pin-drop")
                       .flex()
                       .items_center()
                       .justify_center()
                       .gap(gui::px(6 * s))
                       .h(gui::px(32 * s))
                       .rounded(8 * s)
                       .border_1()
                       .border_dashed()
                       .border_color(colour(ui::divider_color()))
                       .text_color(colour(ui::muted_text_color()))
                       .text_size(gui::px(12 * s))
                       .on_drop<DraggedTab>([weak](DraggedTab const& dragged, gui::Window&, gui::App& app) {
                           (void)with_workspace(weak, app,
                               [&](Workspace& ws, WorkspaceCx& cx) { ws.drop_tab_on_pin_zone(cx, dragged); });
                       })
                       .child(gui::svg_icon(ui::icon_document(ui::Icon::Pin)).size(gui::px(12 * s)).flex_none())
                       .child(translate_or_key("tabs.pin")));
    return list;
}

} // namespace vumo::app
