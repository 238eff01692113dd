#pragma once

// The shared rows of the Settings page: a row with a title, a description and a control; an
// expandable group with an icon, a title, a description and a summary line, showing its body
// while open. Every page builds them anew on each render from its own state; a row's text field
// is a TextInput in its frame (ui/text_input/text_input_field.h).
//
// UI thread only.

#include "gui/element/element.h"
#include "gui/element/element_id.h"
#include "platform/shared_string.h"
#include "ui/theme/theme.h"

#include <functional>
#include <optional>
#include <string>

namespace vumo::app {

// The title and the description on the left, wrapping; the control on the right.
gui::AnyElement titled_settings_row(
    SharedString title, std::optional<SharedString> description, gui::AnyElement control);

struct ExpandableGroup {
    std::string id; // the header's element id; its body is "<id>-body"
    std::string icon; // the icon's asset path, "icons/restore.svg"
    std::string title;
    std::string description;
    std::string summary;
    float summary_size = 12; // pixels, already scaled
    ui::Color summary_colour;
    bool open = false;
    std::optional<gui::AnyElement> body; // drawn only while open
    // A click on the header: the page opens or closes the group.
    std::function<void(gui::Window&, gui::App&)> on_toggle;
};
gui::AnyElement expandable_settings_group(ExpandableGroup group);

} // namespace vumo::app
