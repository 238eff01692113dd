#pragma once

// A style for a part of a control while the control's whole box is pressed: the thumb of a
// switch, the box of a check box. The control names itself a hover group and tracks its pressed
// state (it has a pressed style, if only an empty one); the part finds it by that name.

#include "gui/element/div.h"
#include "gui/element/element.h"
#include "gui/element/style.h"
#include "platform/shared_string.h"

namespace vumo::ui {

gui::AnyElement group_pressed(gui::Div part, SharedString group, gui::StyleRefinement style);

} // namespace vumo::ui
