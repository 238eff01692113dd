#pragma once

// The check box: a small square box and a label in a row, unchecked, checked (a tick) or mixed
// (a bar). It keeps no state: the owner builds it from the state it holds on every render and
// stores the new value that `on_change` reports.
//
//     Checkbox("net-remember", "Remember me", CheckState::Checked).focusable(true).on_change(...)

#include "gui/element/element.h"
#include "gui/element/style.h"
#include "gui/element/styled.h"
#include "platform/shared_string.h"
#include "ui/components/switch.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vumo::ui {

enum class CheckState : uint8_t {
    Unchecked = 0,
    Checked = 1,
    Mixed = 2, // some of the items it speaks for have it, some not
};

class Checkbox : public gui::Styled<Checkbox> {
public:
    Checkbox(SharedString id, std::string label, CheckState state);

    // Called with true unless the box is checked.
    Checkbox&& on_change(ToggleListener listener);
    Checkbox&& disabled(bool on);
    Checkbox&& focusable(bool on);
    // Label content shown instead of the label text, which stays the accessible name.
    template<class C> Checkbox&& child(C&& content)
    {
        m_children.push_back(gui::into_any_element(std::forward<C>(content)));
        return std::move(*this);
    }

    gui::StyleRefinement& style_refinement() { return m_style; }
    gui::AnyElement into_element() &&;

private:
    friend gui::AnyElement render_checkbox(Checkbox checkbox);

    gui::StyleRefinement m_style;
    std::vector<gui::AnyElement> m_children;
    SharedString m_id;
    SharedString m_label;
    std::optional<ToggleListener> m_on_change;
    bool m_disabled = false;
    bool m_focusable = false;
    CheckState m_state;
};

gui::AnyElement render_checkbox(Checkbox checkbox);

} // namespace vumo::ui
