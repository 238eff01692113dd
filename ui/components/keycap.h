#pragma once

// A key's name as a small rounded chip, the way the interface writes shortcuts.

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

// Shown as given: "Ctrl", "Shift", "F5".
class Keycap : public gui::Styled<Keycap> {
public:
    explicit Keycap(SharedString key);

    gui::StyleRefinement& style_refinement() { return m_style; }
    gui::AnyElement into_element() &&;

private:
    friend gui::AnyElement render_keycap(Keycap keycap);

    gui::StyleRefinement m_style;
    SharedString m_key;
};

gui::AnyElement render_keycap(Keycap keycap);

} // namespace vumo::ui
