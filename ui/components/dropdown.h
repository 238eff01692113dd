#pragma once

// The open list of a drop-down choice: a raised surface with one row per option, fading in when
// it opens and, when its owner keeps it while it closes, fading out. Only the open list is drawn
// here. The owner draws the closed field, decides when the list is open and where, handles the
// keys, says which row is the keyboard's current one, and builds a new list on every render
// while the list is open, usually as the content of a popup (ui/popup.h).
//
//     Dropdown list("font-list");
//     list.option_count = fonts.size();
//     list.scrollable = true;
//     for (size_t i = 0; i < fonts.size(); ++i) {
//         DropdownOption row({ "font-list", i }, fonts[i]);
//         row.set_position = { i, fonts.size() };
//         row.selected = fonts[i] == current;
//         row.highlighted = i == keyboard_row;
//         row.on_click = pick(i);
//         list.children.push_back(into_any_element(std::move(row)));
//     }

#include "gui/element/element.h"
#include "gui/element/element_id.h"
#include "gui/element/interactivity.h"
#include "gui/element/style.h"
#include "platform/shared_string.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vumo::ui {

struct Dropdown {
    explicit Dropdown(gui::ElementId id);

    // Applied last to the list surface (a maximum height, a minimum width).
    gui::StyleRefinement style;
    // The rows, or one element that holds them.
    std::vector<gui::AnyElement> children;
    gui::ElementId id;
    // The list's accessible name.
    std::optional<SharedString> label;
    uint64_t option_count = 0;
    // Scrolls when its rows are taller than the surface; off when the rows sit in a list that
    // scrolls by itself.
    bool scrollable = false;
    // Set while the list closes: the key of its fade-out, the same on every frame of one closing
    // list and different from the opening fade's.
    std::optional<gui::ElementId> leaving;

    gui::AnyElement into_element() &&;
};

gui::AnyElement render_dropdown(Dropdown dropdown);

struct DropdownOption {
    DropdownOption(gui::ElementId id, SharedString label);

    // The row's position, counted from 0, and the number of rows, for accessibility clients.
    std::optional<std::pair<uint64_t, uint64_t>> set_position;
    // Applied last to the row.
    gui::StyleRefinement style;
    gui::ElementId id;
    // The row's text, and its accessible name.
    SharedString label;
    // Drawn in place of the label's text (a font's name in that font), as it is.
    std::optional<gui::AnyElement> label_element;
    std::optional<gui::ClickListener> on_click;
    // The row holds the current value: an accent check mark and a bold label.
    bool selected = false;
    // The keyboard's current row: a resting fill.
    bool highlighted = false;
    bool active_descendant = false;

    gui::AnyElement into_element() &&;
};

gui::AnyElement render_dropdown_option(DropdownOption option);

} // namespace vumo::ui
