#pragma once

// How an element of the window gets its tooltip. The controls of bars and strips show theirs just
// under themselves, wherever the pointer rests on them; lists and panes show theirs at the
// pointer. Icon buttons have their own setter (ui::IconButton::tooltip), which shows the bubble at
// the pointer too.

#include "gui/element/div.h"
#include "platform/shared_string.h"

#include <string>

namespace vumo::app {

gui::Div with_text_tooltip(gui::Div element, SharedString text);
gui::Div with_tooltip_below(gui::Div element, SharedString text);
gui::Div with_tooltip_below(gui::Div element, std::string text);

} // namespace vumo::app
