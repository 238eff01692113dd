#pragma once

// The system's look and settings as windows follow them, read afresh on each call: the light or
// dark look of applications and the accent colour, and the settings of gui/window/window_services.h.
// A value that cannot be read keeps the default the struct gives it.

#include "gui/window/window_services.h"

#include <cstdint>
#include <optional>

namespace vumo::gui {

Appearance read_appearance();
SystemSettings read_system_settings();

// The registry's accent colour, stored as 0xAABBGGRR, as 0xRRGGBB.
uint32_t accent_from_abgr(uint32_t abgr);

} // namespace vumo::gui
