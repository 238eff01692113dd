#pragma once

// Makes a control's box a keyboard focus target with tab index 0. Controls are rebuilt on every
// render, so a box without a handle of its caller's gets one kept across frames under its id.
// A focused box is kept in view after the program's focus keys move the focus
// (ui/components/keyboard_scroll.h).

#include "gui/element/div.h"
#include "gui/element/element.h"
#include "gui/element/style.h"
#include "gui/input/focus.h"

#include <optional>

namespace vumo::ui {

// `tab_stop` says whether Tab and Shift+Tab stop on the box; a box that is not one can still be
// focused through its handle. A tracked handle becomes the box's own, and its tab stop follows
// `tab_stop`. The box needs an id.
gui::AnyElement focusable_box(gui::Div box, bool tab_stop, std::optional<gui::FocusHandle> tracked);

// The keyboard focus ring of controls: 2 px inside the edge in the text colour, at every scale.
gui::BoxShadow focus_ring_shadow();

} // namespace vumo::ui
