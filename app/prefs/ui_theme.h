#pragma once

// The look state of the UI components, filled from what the theme resolution published, so that
// the components' colour roles and sizes follow the appearance settings. UI thread.

#include "app/prefs/theme.h"

namespace vumo::app {

// Copies the snapshot's theme, accents, tints, material, scale and sidebar into the components'
// look state; `font_changed` counts a change of the interface font as a change of look.
void publish_ui_theme(StyleSnapshot const& snapshot, bool font_changed);

} // namespace vumo::app
