#pragma once

// A text field's edit menu: Undo, Cut, Copy, Paste, Delete and Select all, in a popup window of
// its own at a point of the screen. The field's model (text_input.h) opens, moves and closes it;
// its render asks once per opening for the popup (show_menu_popup) and lays a scrim over the
// window that closes it. The keys stay with the field: Up and Down move the highlight over the
// enabled rows, Enter runs the highlighted row, Escape closes the menu.
//
// UI thread only.

#include "gui/app/app.h"
#include "gui/element/element.h"
#include "gui/layout/geometry.h"
#include "gui/popup/placement.h"
#include "ui/text_input/text_input.h"

#include <cstdint>

namespace vumo::ui {

// What the popup is opened with: the field, and the opening it shows. A popup for a menu that
// was closed or replaced meanwhile shows nothing and goes.
struct EditMenuLaunch {
    gui::WeakEntity<TextInput> input;
    uint64_t number = 0;
};

// A point of a window (logical pixels, window coordinates) on the screen, in device pixels:
// (point + the window's origin on the screen) × scale, rounded. Values beyond 32 bits saturate
// and a NaN gives 0.
gui::PointAnchor menu_screen_point(gui::Point point, gui::Point window_origin, float scale);

// The body of the open menu, as the popup draws it.
gui::AnyElement render_edit_menu(TextInput const& input, EditMenuLaunch const& launch);

// Opens the popup window of the menu at `at` over the field's window; stores it in the field
// when the menu is still the one of `launch`, else lets it go.
void show_menu_popup(EditMenuLaunch launch, gui::WindowId owner, gui::PointAnchor at, gui::App& app);

} // namespace vumo::ui
