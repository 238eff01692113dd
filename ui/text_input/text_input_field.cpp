#include "ui/text_input/text_input_field.h"

#include "gui/element/view.h"
#include "gui/window/window.h"
#include "ui/surfaces/surfaces.h"

namespace vumo::ui {

gui::AnyElement text_input_field(gui::Entity<TextInput> const& input, gui::Window& window)
{
    bool const focused = window.keyboard().is_focused(input.read(window.app()).focus_handle);
    return gui::into_any_element(field_frame(focused).child(input));
}

} // namespace vumo::ui
