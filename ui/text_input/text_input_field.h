#pragma once

// A text field in its frame: the frame takes the accent border while the field holds the focus.
// The field must live: a released one stops the program.

#include "gui/app/entity.h"
#include "gui/element/element.h"
#include "ui/text_input/text_input.h"

namespace vumo::gui {
class Window;
} // namespace vumo::gui

namespace vumo::ui {

gui::AnyElement text_input_field(gui::Entity<TextInput> const& input, gui::Window& window);

} // namespace vumo::ui
