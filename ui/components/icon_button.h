#pragma once

// The square borderless button that shows one icon and nothing else.
//
//     IconButton("open-workspaces", Icon::More, "Workspaces").size(IconButtonSize::Medium).on_click(...)

#include "gui/element/element.h"
#include "gui/element/element_id.h"
#include "gui/element/interactivity.h"
#include "gui/element/style.h"
#include "gui/element/styled.h"
#include "gui/window/window.h"
#include "platform/shared_string.h"
#include "ui/icons/icons.h"
#include "ui/theme/theme.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vumo::ui {

enum class IconButtonSize : uint8_t {
    XSmall, // 20, icon 12
    Small, // 24, icon 16
    Medium, // 26, icon 16
    Large, // 32, icon 16
};

class IconButton : public gui::Styled<IconButton> {
public:
    IconButton(gui::ElementId id, Icon icon, std::string label);

    IconButton&& size(IconButtonSize size);
    // The resting icon colour, unless selected or disabled.
    IconButton&& color(Color color);
    // Radians about the icon's centre; layout is unchanged.
    IconButton&& rotation(float radians);
    IconButton&& group_name(SharedString name);
    IconButton&& quiet(bool on);
    IconButton&& destructive(bool on);
    IconButton&& selected(bool on);
    IconButton&& disabled(bool on);
    IconButton&& focusable(bool on);
    IconButton&& expanded(bool on);
    IconButton&& on_click(gui::ClickListener listener);
    // Shown while the pointer rests on the button, disabled or not. The text form shows the
    // text in a plain tooltip. Either replaces a tooltip set before.
    IconButton&& tooltip(gui::TooltipBuilder builder);
    IconButton&& tooltip(SharedString text);

    gui::StyleRefinement& style_refinement() { return m_style; }
    gui::AnyElement into_element() &&;

private:
    friend gui::AnyElement render_icon_button(IconButton button);

    gui::StyleRefinement m_style;
    std::optional<SharedString> m_group_name;
    std::optional<float> m_rotation;
    gui::ElementId m_id;
    SharedString m_label;
    std::optional<gui::ClickListener> m_on_click;
    std::optional<gui::TooltipBuilder> m_tooltip;
    std::optional<Color> m_color;
    bool m_quiet = false;
    bool m_destructive = false;
    bool m_selected = false;
    bool m_disabled = false;
    bool m_focusable = false;
    std::optional<bool> m_expanded;
    IconButtonSize m_size = IconButtonSize::Large;
    Icon m_icon;
};

gui::AnyElement render_icon_button(IconButton button);

} // namespace vumo::ui
