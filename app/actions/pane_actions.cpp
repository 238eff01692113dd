#include "app/actions/pane_actions.h"

#include "app/actions/explorer_actions.h"
#include "app/display_prefs.h"

#include <utility>

namespace vumo::app {

namespace {

using Cx = gui::Context<Explorer>;

// Whether the action ends at this listener or goes on to the elements around it, as if the
// listener were not there.
enum class Flow : uint8_t { Consumed, GoesOn };

// Attaches a listener for A that runs `run` inside an update of the pane, in the bubbling pass
// (after the elements inside this one had their turn). Once the pane is gone it does nothing.
template<class A, class F> gui::Div listen(gui::Div element, gui::WeakEntity<Explorer> const& pane, F run)
{
    return std::move(element).on_action<A>(
        [pane, run = std::move(run)](A const&, gui::DispatchControl& control, gui::Window& window, gui::App& app) {
            auto const flow = pane.update(app, [&](Explorer& p, Cx& cx) -> Flow {
                if constexpr (std::is_void_v<decltype(run(p, cx, window, app))>) {
                    run(p, cx, window, app);
                    return Flow::Consumed;
                } else {
                    return run(p, cx, window, app);
                }
            });
            if (flow && *flow == Flow::GoesOn)
                control.propagate();
        });
}

// The render plays its transition after a counted change; with Windows' animations off it
// must not, so nothing is counted.
void count_view_change(Explorer& pane, gui::App& app)
{
    if (!motion_enabled())
        return;
    ++pane.view_change_count;
    pane.view_change_time = app.clock().now();
}

void change_view(Explorer& pane, Cx& cx, gui::App& app, ViewMode view)
{
    if (pane.view == view)
        return;
    count_view_change(pane, app);
    pane.services->set_view_mode(pane, cx, view);
    pane.services->remember_folder_view(pane, cx);
}

void change_icon_size(Explorer& pane, Cx& cx, gui::App& app, uint16_t size)
{
    if (pane.view == ViewMode::Icons) {
        // A size step within the icons view is no view change: no transition, only the reveal.
        if (pane.icon_size == size)
            return;
        pane.icon_size = size;
        pane.reveal_focused = true;
    } else {
        count_view_change(pane, app);
        pane.icon_size = size;
        pane.services->set_view_mode(pane, cx, ViewMode::Icons);
    }
    pane.services->remember_folder_view(pane, cx);
    cx.notify();
}

template<class A> gui::Div icon_size_listener(gui::Div element, gui::WeakEntity<Explorer> const& pane, uint16_t size)
{
    return listen<A>(std::move(element), pane,
        [size](Explorer& p, Cx& cx, gui::Window&, gui::App& app) { change_icon_size(p, cx, app, size); });
}

template<class A> gui::Div view_listener(gui::Div element, gui::WeakEntity<Explorer> const& pane, ViewMode view)
{
    return listen<A>(std::move(element), pane,
        [view](Explorer& p, Cx& cx, gui::Window&, gui::App& app) { change_view(p, cx, app, view); });
}

} // namespace

SearchScope other_search_scope(Explorer const& pane)
{
    bool const from_here = pane.search_scope == SearchScope::Here || (!pane.search_scope && !pane.searching);
    return from_here ? SearchScope::Subfolders : SearchScope::Here;
}

gui::Div bind_explorer_actions(gui::Div element, gui::WeakEntity<Explorer> pane)
{
    using W = gui::Window;
    using A = gui::App;
    gui::Div e = std::move(element);

    // Navigation and the boxes of the pane.
    e = listen<explorer::GoBack>(std::move(e), pane, [](Explorer& p, Cx& cx, W&, A&) {
        if (!p.pinned)
            p.services->history_step(p, cx, HistoryStep::Back);
    });
    e = listen<explorer::GoForward>(std::move(e), pane, [](Explorer& p, Cx& cx, W&, A&) {
        if (!p.pinned)
            p.services->history_step(p, cx, HistoryStep::Forward);
    });
    e = listen<explorer::GoUp>(std::move(e), pane, [](Explorer& p, Cx& cx, W&, A&) { p.services->go_up(p, cx); });
    e = listen<explorer::Refresh>(
        std::move(e), pane, [](Explorer& p, Cx& cx, W&, A&) { p.services->refresh_pane(p, cx); });
    e = listen<explorer::FocusPathBar>(
        std::move(e), pane, [](Explorer& p, Cx& cx, W& w, A&) { p.services->begin_address_edit(p, cx, w); });
    e = listen<explorer::FocusFilter>(
        std::move(e), pane, [](Explorer& p, Cx& cx, W& w, A&) { p.services->focus_filter_box(p, cx, w); });
    e = listen<explorer::FocusSearch>(std::move(e), pane, [](Explorer& p, Cx& cx, W& w, A&) {
        p.services->set_search_scope(p, cx, SearchScope::Subfolders);
        p.services->focus_filter_input(p, cx, w);
    });
    e = listen<explorer::FocusComputerSearch>(std::move(e), pane, [](Explorer& p, Cx& cx, W& w, A&) {
        p.services->set_search_scope(p, cx, SearchScope::Computer);
        p.services->focus_filter_input(p, cx, w);
    });
    e = listen<explorer::ToggleSearchMode>(std::move(e), pane, [](Explorer& p, Cx& cx, W& w, A&) {
        p.services->set_search_scope(p, cx, other_search_scope(p));
        p.services->focus_filter_input(p, cx, w);
    });

    // The selection, the shelf and the view options.
    e = listen<explorer::CopyAsPath>(std::move(e), pane, [](Explorer& p, Cx& cx, W&, A&) {
        p.services->copy_item_paths(p, cx, p.services->selected_item_paths(p));
        cx.notify();
    });
    e = listen<explorer::AddToShelf>(
        std::move(e), pane, [](Explorer& p, Cx& cx, W&, A&) { p.services->add_selection_to_shelf(p, cx); });
    e = listen<explorer::ToggleHidden>(
        std::move(e), pane, [](Explorer& p, Cx& cx, W&, A&) { p.services->toggle_show_hidden(p, cx); });
    e = listen<explorer::ToggleExtensions>(
        std::move(e), pane, [](Explorer& p, Cx& cx, W&, A&) { p.services->toggle_show_extensions(p, cx); });
    e = listen<explorer::TogglePreviewDetails>(
        std::move(e), pane, [](Explorer& p, Cx&, W&, A& app) { p.services->toggle_preview_details(app); });

    // File operations and the clipboard.
    e = listen<explorer::CopyFiles>(std::move(e), pane, [](Explorer& p, Cx& cx, W&, A&) {
        // Text selected in the preview is what the user means to copy, not the items.
        if (!p.services->copy_preview_text(p, cx))
            p.services->put_selection_on_clipboard(p, cx, ClipboardMode::Copy);
    });
    e = listen<explorer::CutFiles>(std::move(e), pane,
        [](Explorer& p, Cx& cx, W&, A&) { p.services->put_selection_on_clipboard(p, cx, ClipboardMode::Cut); });
    e = listen<explorer::PasteFiles>(
        std::move(e), pane, [](Explorer& p, Cx& cx, W&, A&) { p.services->paste_command(p, cx); });
    e = listen<explorer::DeleteFiles>(std::move(e), pane,
        [](Explorer& p, Cx& cx, W&, A&) { p.services->delete_selection(p, cx, DeleteMode::ToRecycleBin); });
    e = listen<explorer::DeletePermanently>(std::move(e), pane,
        [](Explorer& p, Cx& cx, W&, A&) { p.services->delete_selection(p, cx, DeleteMode::Permanently); });
    e = listen<explorer::UndoFileOp>(
        std::move(e), pane, [](Explorer& p, Cx& cx, W&, A&) { p.services->undo_command(p, cx); });
    e = listen<explorer::RedoFileOp>(
        std::move(e), pane, [](Explorer& p, Cx& cx, W&, A&) { p.services->redo_command(p, cx); });
    e = listen<explorer::RenameFile>(
        std::move(e), pane, [](Explorer& p, Cx& cx, W& w, A&) { p.services->open_rename_box(p, cx, w); });
    e = listen<explorer::RenameNext>(std::move(e), pane,
        [](Explorer& p, Cx& cx, W& w, A&) { p.services->rename_adjacent(p, cx, w, RenameToward::Next); });
    e = listen<explorer::RenamePrev>(std::move(e), pane,
        [](Explorer& p, Cx& cx, W& w, A&) { p.services->rename_adjacent(p, cx, w, RenameToward::Previous); });
    e = listen<explorer::NewFolder>(std::move(e), pane,
        [](Explorer& p, Cx& cx, W&, A&) { p.services->create_new_item(p, cx, NewItemKind::Folder, std::nullopt); });

    // Views.
    e = view_listener<explorer::ViewDetails>(std::move(e), pane, ViewMode::Details);
    e = icon_size_listener<explorer::ViewIcons>(std::move(e), pane, 88);
    e = icon_size_listener<explorer::ViewIconsExtraLarge>(std::move(e), pane, 192);
    e = icon_size_listener<explorer::ViewIconsMedium>(std::move(e), pane, 64);
    e = icon_size_listener<explorer::ViewIconsSmall>(std::move(e), pane, 48);
    e = listen<explorer::ToggleTree>(
        std::move(e), pane, [](Explorer& p, Cx& cx, W&, A&) { p.services->toggle_details_tree(p, cx); });
    e = view_listener<explorer::ViewColumns>(std::move(e), pane, ViewMode::Columns);
    e = view_listener<explorer::ViewPhotos>(std::move(e), pane, ViewMode::Photos);

    // The other pane of a split tab; without one, the window may still have a use for the keys.
    e = listen<explorer::CopyToPeer>(std::move(e), pane, [](Explorer& p, Cx& cx, W&, A&) {
        if (!p.knows_peer)
            return Flow::GoesOn;
        p.services->transfer_to_peer(p, cx, TransferMode::Copy);
        return Flow::Consumed;
    });
    e = listen<explorer::MoveToPeer>(std::move(e), pane, [](Explorer& p, Cx& cx, W&, A&) {
        if (!p.knows_peer)
            return Flow::GoesOn;
        p.services->transfer_to_peer(p, cx, TransferMode::Move);
        return Flow::Consumed;
    });
    e = listen<explorer::FocusOtherPane>(std::move(e), pane, [](Explorer& p, Cx& cx, W&, A&) {
        if (!p.split)
            return Flow::GoesOn;
        p.services->emit_pane_event(p, cx, ExplorerEvent { ExplorerEvent::FocusOtherPane {} });
        return Flow::Consumed;
    });
    return e;
}

} // namespace vumo::app
