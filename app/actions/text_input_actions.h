#pragma once

// The actions of the single-line text field and of the dialog component, which the default
// keymap binds, under the names the keymap uses. Both are declared with their components: the
// field's in ui/text_input/text_input_actions.h, the dialog's in ui/components/dialog_actions.h.

#include "ui/components/dialog_actions.h"
#include "ui/text_input/text_input_actions.h"

namespace vumo::app {

namespace text_input = ui::text_input;
namespace dialog = ui::dialog;

} // namespace vumo::app
