#pragma once

// Text broken into lines at the width its box gets, in the inherited text style. Plain text in a
// box runs on in one line; sentences (descriptions, dialog messages) must wrap instead. The lines
// are painted, not text children, so a paragraph that a screen reader must read is labelled by
// its container.

#include "gui/element/element.h"
#include "platform/shared_string.h"

namespace vumo::ui {

gui::AnyElement paragraph(SharedString text);

} // namespace vumo::ui
