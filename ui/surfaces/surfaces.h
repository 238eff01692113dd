#pragma once

// Shared builders of grouped control trays, the list surface of drop-down lists, the frames of
// single-line text fields and the value slider. Sizes are given at 100 % and scaled at each
// build; colours come from the active theme.

#include "gui/element/div.h"
#include "gui/element/element.h"
#include "gui/element/element_id.h"
#include "gui/element/style.h"
#include "gui/window/window.h"
#include "platform/shared_string.h"
#include "ui/theme/theme.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vumo::ui {

// A row of controls on a shared tray; `style` is applied over the tray's own settings.
gui::Div group_box_style(gui::StyleRefinement const& style, std::vector<gui::AnyElement> children);

struct ListSurface {
    gui::StyleRefinement style;
    std::vector<gui::AnyElement> children;
    gui::ElementId id;
    std::optional<SharedString> label;
    uint64_t option_count = 0;
    bool scrollable = false;
};
// The raised list of a drop-down or a search panel: it takes every press and move over it.
gui::Div list_surface(ListSurface surface);

// The frame of a text field, without content: the same size focused or not.
gui::Div field_frame(bool focused);

// A text field's background and border: focused, hovered or resting.
struct FieldColors {
    Color background;
    Color border;
};
FieldColors text_field_colors(bool focused, bool hovered);

// The wider frame of a search box that holds an icon and an input.
gui::Div input_field_frame(bool focused, bool hovered);

struct SliderState {
    bool dragging = false;
};
using SliderChange = std::function<void(float value, gui::Window&, gui::App&)>;

// A value of 0..1 on a track, 24 high; the caller's layout gives the width. The owner keeps the
// value, changes it in `on_change` and passes it back at the next build; a drag goes on outside
// the slider until the button is released.
gui::AnyElement value_slider(float value, std::shared_ptr<SliderState> state, SliderChange on_change);

} // namespace vumo::ui
