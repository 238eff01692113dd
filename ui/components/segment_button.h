#pragma once

// An icon-only toggle that sits with its siblings on a tray and shows which choice is active.

#include "gui/element/element.h"
#include "gui/element/element_id.h"
#include "gui/element/interactivity.h"
#include "gui/element/style.h"
#include "gui/element/styled.h"
#include "platform/shared_string.h"
#include "ui/icons/icons.h"
#include "ui/theme/theme.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vumo::ui {

using SegmentListener = std::move_only_function<void(bool selected, gui::Window&, gui::App&)>;

// One choice of a group of segments on a tray; a click asks for the other selected state.
struct SegmentButton {
    SegmentButton(gui::ElementId id, Icon icon, SharedString label, bool selected);

    gui::StyleRefinement style;
    std::optional<SharedString> group_name;
    gui::ElementId id;
    SharedString label;
    Icon icon;
    bool selected;
    bool disabled = false;
    bool focusable = false;
    std::optional<SegmentListener> on_click;

    gui::AnyElement into_element() &&;
};

gui::AnyElement render_segment_button(SegmentButton segment);

} // namespace vumo::ui
