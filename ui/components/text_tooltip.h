#pragma once

// The two tooltips of the program, both a bubble of one line or a few wrapped lines of text:
// one shown at the pointer (what an icon button, which has no visible label, says about itself),
// one shown just under its element wherever the pointer rests on it (the controls of bars and
// strips).
//
//     element.tooltip(text_tooltip("Close tab"))
//     auto anchor = std::make_shared<std::optional<gui::Bounds>>();
//     element.on_layout(...store into anchor...).tooltip(tooltip_below("Back", anchor))
//
// A window in `tooltip_suppressed_windows` shows its tooltips empty: while its layout is edited or
// its sidebar's menu is open, no bubble covers what the user works on.

#include "gui/window/window.h"
#include "platform/shared_string.h"

#include <memory>
#include <optional>
#include <set>

namespace vumo::ui {

// A builder that makes a new tooltip view showing `text` each time the window asks for one.
gui::TooltipBuilder text_tooltip(SharedString text);

// The element's last laid-out rectangle, shared by the element and its tooltip's builder; empty
// until the element is first laid out.
using AnchorBounds = std::shared_ptr<std::optional<gui::Bounds>>;

// A builder of a tooltip whose bubble starts 8 px (scaled) under the anchor's bottom edge.
gui::TooltipBuilder tooltip_below(SharedString text, AnchorBounds anchor);

// How far below the pointer, in pixels, the bubble of a tooltip below starts: from one pixel under
// the pointer down to 8 px × scale under the anchor; 0 when the pointer is already lower, when
// the anchor was never laid out, or for a result that is not a number.
float tooltip_below_offset(std::optional<gui::Bounds> const& anchor, float pointer_y, float scale);

// The windows of this UI thread whose tooltips are hidden.
std::set<gui::WindowId>& tooltip_suppressed_windows();

} // namespace vumo::ui
