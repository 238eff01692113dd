#pragma once

// The program's text button: a rounded box with a one-line label, optionally led by an icon or
// by the elevation shield, in seven kinds and two heights. A view builds a new one on every
// render and hands it over as a child, or calls render_button and keeps decorating the result.
//
//     Button("dialog-ok", "OK").kind(ButtonKind::Primary).focusable(true).on_click(...)

#include "gui/element/element.h"
#include "gui/element/element_id.h"
#include "gui/element/interactivity.h"
#include "gui/element/style.h"
#include "gui/element/styled.h"
#include "gui/input/focus.h"
#include "gui/window/window.h"
#include "platform/shared_string.h"
#include "ui/icons/icons.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace vumo::ui {

enum class ButtonKind : uint8_t {
    Primary, // filled with the accent colour
    Secondary, // outlined
    Compact, // small and borderless
    Quiet, // borderless
    QuietDestructive, // borderless, the danger colour on hover
    Destructive, // filled with the danger colour
    DestructiveOutline, // outlined in the danger colour
};

// The three-layer shield of an action that needs administrator rights.
struct ShieldLead {
    friend bool operator==(ShieldLead, ShieldLead) = default;
};
using ButtonLead = std::variant<Icon, ShieldLead>;

class Button : public gui::Styled<Button> {
public:
    Button(gui::ElementId id, SharedString label);
    // For rows built in a loop: "toast-action" with the row's index.
    Button(SharedString name, uint64_t index, std::string label);

    Button&& large(bool on);
    Button&& disabled(bool on);
    Button&& focusable(bool on);
    Button&& in_context(bool on);
    Button&& kind(ButtonKind kind);
    Button&& lead(ButtonLead lead);
    Button&& group_name(SharedString name);
    Button&& on_click(gui::ClickListener listener);
    // Shown while the pointer rests on the button, disabled or not: a disabled button's tooltip
    // is often what says why it is disabled.
    Button&& tooltip(gui::TooltipBuilder builder);
    // Stores a copy of the handle; the box tracks it and its tab stop follows the button.
    Button&& track_focus(gui::FocusHandle const& handle);

    gui::StyleRefinement& style_refinement() { return m_style; }
    gui::AnyElement into_element() &&;

private:
    friend gui::AnyElement render_button(Button button);

    gui::StyleRefinement m_style;
    std::optional<SharedString> m_group_name;
    std::optional<gui::FocusHandle> m_focus;
    gui::ElementId m_id;
    SharedString m_label;
    std::optional<gui::ClickListener> m_on_click;
    std::optional<gui::TooltipBuilder> m_tooltip;
    bool m_large = false;
    bool m_disabled = false;
    bool m_focusable = false;
    bool m_in_context = false;
    ButtonKind m_kind = ButtonKind::Secondary;
    std::optional<ButtonLead> m_lead;
};

gui::AnyElement render_button(Button button);

} // namespace vumo::ui
