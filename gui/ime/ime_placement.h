#pragma once

// Where the input method's windows go: the composition window at the start of the text being
// composed, and the candidate list just below the caret, never covering the caret's line. The
// positions are the input handler's bounds for those ranges, in the device pixels of the window's
// client area.

#include "gui/ime/input_handler.h"
#include "gui/popup/monitors.h"

#include <optional>

namespace vumo::gui {

struct ImePlacement {
    int32_t composition_x = 0;
    int32_t composition_y = 0;
    // The caret's line: the candidate list goes below it, or above when there is no room below.
    ScreenRect exclude;

    friend bool operator==(ImePlacement const&, ImePlacement const&) = default;
};

// `composition_start` and `caret` are the handler's bounds of the empty ranges at the start of
// the composition (the caret when none is under way) and at the caret, logical pixels. None when
// the handler could not tell where either lies: the system then places its windows itself.
std::optional<ImePlacement> ime_placement(
    std::optional<Bounds> composition_start, std::optional<Bounds> caret, float scale_factor);

// The ranges to ask the handler about: the start of the composition (or the caret), and the
// caret (the moving end of the selection).
struct ImeAnchors {
    Utf16Range composition_start;
    Utf16Range caret;
};
ImeAnchors ime_anchors(std::optional<Utf16Range> marked, std::optional<Utf16Selection> selected);

} // namespace vumo::gui
