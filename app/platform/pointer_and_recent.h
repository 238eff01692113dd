#pragma once

// Questions about the pointer and the keyboard that a drag asks while it runs, and the removal of
// an item from the user's Recent items.

#include "platform/error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::app {

class AppError;

// Whether the top-level window under the pointer is another window than `window` (a top-level
// window handle); false for no window and when Windows cannot tell.
bool pointer_over_other_window(void* window);
// Whether Esc is down, or was pressed since the last time anyone asked.
bool escape_key_down();

struct PointerSpot {
    void* window = nullptr; // top-level
    int32_t x = 0; // in the window's client coordinates
    int32_t y = 0;
};
std::optional<PointerSpot> window_under_pointer();

// Whether a Recent-items shortcut with this target is one to `path`: the target without a
// verbatim prefix, compared in lower case (the full Unicode mapping). A name that is only ".lnk" is no
// shortcut.
bool is_recent_shortcut_name(std::string_view name);
bool recent_target_is(std::string_view target, std::string_view path);

// Deletes every shortcut in the Recent items whose target is `path`; without a Recent folder
// there is nothing to do. The first deletion that fails stops with its I/O error.
Result<void, AppError> forget_recent_item(std::string_view path);

} // namespace vumo::app
