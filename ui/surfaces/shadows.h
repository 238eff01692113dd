#pragma once

// The box shadows of raised things, by elevation, for the active theme: read afresh at each
// build, so a theme change shows on the next frame.

#include "gui/element/style.h"

#include <vector>

namespace vumo::ui {

using ShadowList = std::vector<gui::BoxShadow>;

// Toasts, previews, the tab ghost.
ShadowList surface_shadows();
// Dialogs, the location palette, option panels.
ShadowList overlay_shadows();
// Context menus, drop-down lists.
ShadowList menu_shadows();
ShadowList small_surface_shadows();
// Cards: an outline and a soft drop; on the dark side without a material also a dark outer
// outline and a light inner rim.
ShadowList card_shadows();
// A hairline outline with a slight drop.
ShadowList outlined_shadows();

} // namespace vumo::ui
