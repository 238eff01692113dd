#pragma once

// The surface of a see-through popup window: frames rasterised on the CPU from transparent black
// and handed to the system with their per-pixel alpha (UpdateLayeredWindow), so that what the
// content leaves uncovered (the margins kept for its shadow) shows what lies beneath.
//
// UI thread only.

#include "gui/platform/win32/window_surface.h"

#include <memory>

namespace vumo::gui {

// For a window made with WS_EX_LAYERED.
std::unique_ptr<WindowSurface> make_layered_surface(TextSystem& text_system);

} // namespace vumo::gui
