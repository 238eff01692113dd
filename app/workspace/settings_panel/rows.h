#pragma once

// The shared rows of the Settings page: a row with a title, a description and a control; an
// expandable group with an icon, a title, a description and a summary line, showing its body
// while open; and the single-line field a row can hold. Every page builds them anew on each
// render from its own state.
//
// UI thread only.

#include "gui/element/element.h"
#include "gui/element/element_id.h"
#include "gui/input/focus.h"
#include "gui/window/window.h"
#include "platform/shared_string.h"
#include "ui/theme/theme.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// What the field was asked to do: text typed, the last character taken away, Enter or Escape.
enum class FieldEdit : uint8_t {
    Type,
    Backspace,
    Confirm,
    Cancel,
};
using FieldListener = std::function<void(FieldEdit, std::string_view typed, gui::Window&, gui::App&)>;

struct LineField {
    gui::ElementId id;
    std::string text;
    std::string placeholder; // shown while the text is empty
    gui::FocusHandle focus;
    FieldListener on_edit;
};
// A single-line field in a text-field frame whose border takes the accent colour while it holds
// the focus. The owner keeps the text and changes it in `on_edit`.
gui::AnyElement line_field(LineField field, gui::Window& window);

// The text without its last UTF-8 character.
std::string without_last_character(std::string_view text);

} // namespace vumo::app
