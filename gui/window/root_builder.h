#pragma once

// What builds a window's root element each frame, declared apart from the window so that the App
// and the platform can pass one along without knowing windows.

#include "gui/forward.h"

#include <functional>

namespace vumo::gui {

using RootBuilder = std::move_only_function<AnyElement(Window&, App&)>;

} // namespace vumo::gui
