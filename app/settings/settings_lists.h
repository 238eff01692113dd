#pragma once

// The list rules of the operations that change the settings' lists; each runs inside
// update_settings on the UI thread.

#include "app/settings/settings.h"

#include <cstddef>
#include <vector>

namespace vumo::app {

inline constexpr size_t favorites_limit = 12;

// An entry of the Windows Quick Access list as the sidebar holds it.
struct QuickAccessEntry {
    Path path;
    bool folder = false;
    bool pinned = false;
};

// The pinned folders shown: a copy of `favorites` when the record holds one, else the pinned
// folders of the Quick Access list in its order, at most 12.
std::vector<Path> pinned_folders(Settings const& settings, std::vector<QuickAccessEntry> const& quick_access);

enum class PinList : uint8_t {
    Favorites,
    Pinned,
};

// Moves the folder at `index` of one list to `target` of the same or the other list (clamped to
// the list's length). A folder moved into a full `favorites` takes the place of the entry at the
// target (clamped to the last one), which moves to `pinned` at the folder's former position. The
// first change stores the list shown into `favorites`. An index out of range changes nothing.
void move_pinned_folder(Settings& settings, std::vector<QuickAccessEntry> const& quick_access, PinList from,
    size_t index, PinList to, size_t target);

// Replaces the session's windows by records rebuilt from the open windows. Each rebuilt window is
// paired with the first old window not yet paired that has a tab showing the same paths, and
// keeps the unknown members of that window, of its place and of its tabs that show the same paths.
void replace_session_windows(Settings& settings, std::vector<SessionWindow> rebuilt);

} // namespace vumo::app
