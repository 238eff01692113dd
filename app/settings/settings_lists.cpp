#include "app/settings/settings_lists.h"

#include "app/settings/settings_store.h"

#include <algorithm>

namespace vumo::app {

std::vector<Path> pinned_folders(Settings const& settings, std::vector<QuickAccessEntry> const& quick_access)
{
    if (settings.favorites)
        return *settings.favorites;
    std::vector<Path> folders;
    for (auto const& entry : quick_access) {
        if (folders.size() == favorites_limit)
            break;
        if (entry.folder && entry.pinned)
            folders.push_back(entry.path);
    }
    return folders;
}

void move_pinned_folder(Settings& settings, std::vector<QuickAccessEntry> const& quick_access, PinList from,
    size_t index, PinList to, size_t target)
{
    auto favorites = pinned_folders(settings, quick_access);
    auto pinned = settings.pinned;
    auto& source = from == PinList::Favorites ? favorites : pinned;
    if (index >= source.size())
        return;
    auto folder = std::move(source[index]);
    source.erase(source.begin() + static_cast<ptrdiff_t>(index));
    if (to == PinList::Favorites && from == PinList::Pinned && favorites.size() >= favorites_limit) {
        auto const at = std::min(target, favorites.size() - 1);
        auto displaced = std::exchange(favorites[at], std::move(folder));
        pinned.insert(pinned.begin() + static_cast<ptrdiff_t>(std::min(index, pinned.size())), std::move(displaced));
    } else {
        auto& destination = to == PinList::Favorites ? favorites : pinned;
        destination.insert(
            destination.begin() + static_cast<ptrdiff_t>(std::min(target, destination.size())), std::move(folder));
    }
    settings.favorites = std::move(favorites);
    settings.pinned = std::move(pinned);
}

namespace {

bool shows_same_paths(SessionTab const& a, SessionTab const& b) { return a.panes == b.panes; }

bool shares_a_tab(SessionWindow const& a, SessionWindow const& b)
{
    return std::ranges::any_of(a.session.tabs, [&](SessionTab const& tab) {
        return std::ranges::any_of(
            b.session.tabs, [&](SessionTab const& other) { return shows_same_paths(tab, other); });
    });
}

} // namespace

void replace_session_windows(Settings& settings, std::vector<SessionWindow> rebuilt)
{
    auto const& old = settings.session_windows;
    std::vector<bool> paired(old.size(), false);
    for (auto& window : rebuilt) {
        size_t match = 0;
        while (match < old.size() && (paired[match] || !shares_a_tab(window, old[match])))
            ++match;
        if (match == old.size())
            continue;
        paired[match] = true;
        auto const& before = old[match];
        merge_rest_keys(window.session.rest, before.session.rest);
        if (window.place && before.place)
            merge_rest_keys(window.place->rest, before.place->rest);
        for (auto& tab : window.session.tabs) {
            auto const same = std::ranges::find_if(
                before.session.tabs, [&](SessionTab const& other) { return shows_same_paths(tab, other); });
            if (same != before.session.tabs.end())
                merge_rest_keys(tab.rest, same->rest);
        }
    }
    settings.session_windows = std::move(rebuilt);
}

} // namespace vumo::app
