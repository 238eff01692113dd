#pragma once

// Two of Windows' display preferences, read into process-wide flags at each start and again
// while the program runs: whether animations are allowed, and whether scroll bars always show.
// Any thread may read the flags; writing them happens on the thread that calls
// read_dynamic_scrollbars (start-up, then the UI thread).

#include <cstdint>
#include <optional>

namespace vumo::app {

// Animations allowed (Windows' client-area animations); true until first read.
bool motion_enabled();
// Scroll bars never hide themselves; true until first read.
bool scrollbars_always_visible();

// What the flags follow, as Windows gave it; none where a question failed.
struct DisplayFacts {
    std::optional<bool> client_area_animation;
    std::optional<uint32_t> windows_build;
    std::optional<uint32_t> dynamic_scrollbars; // "DynamicScrollbars" under Control Panel\Accessibility
};

struct DisplayPrefs {
    bool motion_enabled = true;
    bool scrollbars_always_visible = true;
};

// Animations are allowed unless Windows says they are off. Windows 10 and older (builds below
// 22000) have no hiding scroll bars; newer ones hide them unless "DynamicScrollbars" is 0.
DisplayPrefs display_prefs_from(DisplayFacts const& facts);

// Asks Windows, sets both flags and returns "DynamicScrollbars" when it could be read.
std::optional<uint32_t> read_dynamic_scrollbars();

// Sets both flags as given (read_dynamic_scrollbars does this with what Windows said).
void set_display_prefs(DisplayPrefs prefs);

} // namespace vumo::app
