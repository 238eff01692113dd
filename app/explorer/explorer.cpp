#include "app/explorer/explorer.h"

#include "app/i18n/translate.h"
#include "core/location/remote_address.h"
#include "platform/log.h"

#include <fmt/format.h>

#include <chrono>
#include <utility>

namespace vumo::app {

namespace {

core::HistoryLocation special_history_place(SpecialPage page)
{
    return core::HistoryLocation::special(page == SpecialPage::Home ? home_history_kind : recycle_bin_history_kind);
}

std::optional<SpecialPage> special_page_of(core::HistoryLocation const& place)
{
    if (place.is_folder())
        return std::nullopt;
    return place.special_kind() == home_history_kind ? SpecialPage::Home : SpecialPage::RecycleBin;
}

bool shows_folder(Explorer const& pane, std::string_view folder)
{
    return pane.folder && !pane.folderless && core::same_place(core::HistoryLocation::folder(pane.folder->text),
                                                   core::HistoryLocation::folder(std::string(folder)));
}

// Puts the pane where its history took it and tells the window: a special page asks for its page,
// a folder is a step the window sees (the pane leaving its page first, when it showed one).
void arrive(Explorer& pane, ExplorerCx& cx, core::HistoryLocation const& place, core::HistoryAction change, bool push)
{
    if (auto const page = special_page_of(place)) {
        pane.special_page = *page;
        cx.notify();
        cx.emit(ExplorerEvent { ExplorerEvent::ShowPage { change, *page == SpecialPage::RecycleBin } });
        return;
    }
    bool const left_page = pane.special_page != SpecialPage::None;
    pane.special_page = SpecialPage::None;
    pane.folderless.reset();
    pane.folder = Location::of(place.path());
    cx.notify();
    if (left_page)
        cx.emit(ExplorerEvent { ExplorerEvent::LeftPage { change } });
    cx.emit(ExplorerEvent { ExplorerEvent::Navigated { push, std::move(change), *pane.folder } });
}

} // namespace

Explorer new_explorer(Location location, PaneOptions const&, gui::Instant requested_at,
    std::shared_ptr<WindowServices const> services, std::shared_ptr<PlaceList const> places)
{
    Explorer pane;
    pane.folder = std::move(location);
    pane.requested_at = requested_at;
    pane.window_services = std::move(services);
    pane.places = std::move(places);
    return pane;
}

std::optional<Location> current_location(Explorer const& pane)
{
    if (auto const* shown = shown_location(pane))
        return *shown;
    return std::nullopt;
}

Location const* shown_location(Explorer const& pane)
{
    if (pane.folderless)
        return pane.folderless->location ? &*pane.folderless->location : nullptr;
    return pane.folder ? &*pane.folder : nullptr;
}

std::optional<core::HistoryLocation> history_place(Explorer const& pane)
{
    if (pane.special_page != SpecialPage::None)
        return special_history_place(pane.special_page);
    auto location = current_location(pane);
    if (!location)
        return std::nullopt;
    return core::HistoryLocation::folder(std::move(location->text));
}

std::optional<std::string> pane_display_name(Explorer const& pane)
{
    switch (pane.special_page) {
    case SpecialPage::Home:
        return translate_or_key("home.title");
    case SpecialPage::RecycleBin:
        return translate_or_key("recycle.title");
    case SpecialPage::None:
        break;
    }
    auto const location = current_location(pane);
    if (!location)
        return std::nullopt;
    return location_label(location->text);
}

void go_to_location(Explorer& pane, ExplorerCx& cx, Location location, std::vector<std::string> names)
{
    if (location.remote || core::is_remote_address(location.text)) {
        auto const address = core::parse_remote_address(location.text, core::PercentDecode::No);
        if (!address) {
            VUMO_LOG_WARN("vumo_app::explorer", "cannot go to {}: not a valid remote address", location.text);
            return;
        }
        location = { core::format_remote_address(*address), true };
    }
    auto const target = core::HistoryLocation::folder(location.text);
    auto const here = history_place(pane);
    if (here && core::same_place(*here, target)) {
        // A reveal in the folder shown selects; an empty list keeps the selection.
        if (!names.empty()) {
            pane.selection = std::move(names);
            cx.notify();
        }
        return;
    }
    auto change = core::HistoryAction::navigate(target);
    core::record_navigation(pane.history, change, here);
    pane.selection = std::move(names);
    arrive(pane, cx, target, std::move(change), true);
}

bool step_own_history(Explorer& pane, ExplorerCx& cx, HistoryDirection direction, size_t count, StepOrigin origin)
{
    bool const back = direction == HistoryDirection::Back;
    auto const& list = back ? pane.history.back : pane.history.forward;
    if (pane.pinned || count == 0 || list.size() < count)
        return false;
    core::HistoryLocation const target = list[list.size() - count];
    core::HistoryAction change;
    if (origin == StepOrigin::Pane)
        change = back ? core::HistoryAction::jump_back(count) : core::HistoryAction::jump_forward(count);
    else if (count == 1)
        change = back ? core::HistoryAction::go_back() : core::HistoryAction::go_forward();
    else
        return false;
    core::record_navigation(pane.history, change, history_place(pane));
    pane.selection.clear();
    arrive(pane, cx, target, std::move(change), false);
    return true;
}

bool take_special_page_step(Explorer& pane, ExplorerCx& cx, SpecialPage page, bool fresh_history)
{
    if (page == SpecialPage::None || pane.special_page == page)
        return false;
    auto const left = history_place(pane);
    pane.special_page = page;
    cx.notify();
    if (fresh_history) {
        pane.history = {};
        return false;
    }
    core::record_navigation(pane.history, core::HistoryAction::navigate(special_history_place(page)), left);
    return true;
}

void leave_special_page(Explorer& pane, ExplorerCx& cx)
{
    if (pane.special_page == SpecialPage::None)
        return;
    pane.special_page = SpecialPage::None;
    cx.notify();
}

void select_names_in(Explorer& pane, ExplorerCx& cx, std::string_view folder, std::vector<std::string> names)
{
    if (!shows_folder(pane, folder))
        return;
    pane.selection = std::move(names);
    cx.notify();
}

void select_names_here(Explorer& pane, ExplorerCx& cx, std::vector<std::string> names)
{
    if (!pane.folder || pane.folderless)
        return;
    pane.selection = std::move(names);
    cx.notify();
}

bool show_and_select(Explorer& pane, ExplorerCx& cx, std::string const& folder, std::vector<std::string> names)
{
    go_to_location(pane, cx, Location::of(folder), std::move(names));
    return true;
}

void take_selection_from(Explorer& pane, ExplorerCx& cx, std::string_view folder, std::vector<std::string> names)
{
    if (!shows_folder(pane, folder))
        return;
    pane.selection = std::move(names);
    cx.notify();
}

void set_pinned_tab(Explorer& pane, ExplorerCx& cx, bool pinned)
{
    if (pane.pinned == pinned)
        return;
    pane.pinned = pinned;
    cx.notify();
}

void set_history_override(Explorer& pane, ExplorerCx& cx, std::optional<HistoryButtons> buttons)
{
    if (pane.history_override == buttons)
        return;
    pane.history_override = buttons;
    cx.notify();
}

bool history_button_enabled(Explorer const& pane, HistoryDirection direction)
{
    bool const back = direction == HistoryDirection::Back;
    if (pane.history_override)
        return back ? pane.history_override->back : pane.history_override->forward;
    if (pane.pinned)
        return false;
    return !(back ? pane.history.back : pane.history.forward).empty();
}

void drop_comparison_marks(Explorer& pane, ExplorerCx& cx)
{
    pane.calls.note("drop_comparison_marks");
    cx.notify();
}

void select_differences(Explorer& pane, ExplorerCx& cx)
{
    pane.calls.note("select_differences");
    cx.notify();
}

void reload_if_showing(Explorer& pane, ExplorerCx& cx, std::string_view folder)
{
    if (!shows_folder(pane, folder))
        return;
    pane.calls.note(fmt::format("reload {}", pane.folder->text));
    cx.notify();
}

void take_pending_item(Explorer& pane, ExplorerCx& cx, PendingItem item)
{
    if (!pane.folder || !same_place(pane.folder->text, item.text))
        return;
    pane.calls.note(fmt::format("pending item {} {} {}", item.text, item.first_flag, item.second_flag));
    pane.pending_item = std::move(item);
    cx.notify();
}

void set_search_scope(Explorer& pane, ExplorerCx& cx, SearchScope scope, std::optional<std::string> query)
{
    pane.search_scope = scope;
    if (query)
        pane.search_query = std::move(*query);
    cx.notify();
}

void wake_folder_watch(Explorer& pane) { pane.watch_wake->store(true); }

void show_toast(Explorer& pane, ExplorerCx& cx, Toast toast)
{
    pane.toast = std::move(toast);
    cx.notify();
}

void set_layout_notice(Explorer& pane, ExplorerCx& cx, std::optional<std::string> notice)
{
    pane.layout_notice = std::move(notice);
    cx.notify();
}

void note_first_frame(Explorer const& pane, OpenTiming const& timing, gui::Instant now)
{
    auto const elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - timing.requested_at).count();
    if (timing.cold_start)
        VUMO_LOG_INFO("vumo_app::explorer", "cold start: first frame {} ms ({})",
            elapsed, pane.folder ? pane.folder->text : std::string());
    else
        VUMO_LOG_INFO("vumo_app::explorer", "opened on request: first frame {} ms", elapsed);
}

} // namespace vumo::app
