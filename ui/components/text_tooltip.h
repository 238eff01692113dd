#pragma once

// A tooltip that shows one line of text: what an icon button, which has no visible label, says
// about itself while the pointer rests on it.
//
//     element.tooltip(text_tooltip("Close tab"))

#include "gui/window/window.h"
#include "platform/shared_string.h"

namespace vumo::ui {

// A builder that makes a new tooltip view showing `text` each time the window asks for one.
gui::TooltipBuilder text_tooltip(SharedString text);

} // namespace vumo::ui
